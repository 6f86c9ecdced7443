#pragma once

#include <QDialog>
#include <QImage>

#include <functional>

class QLabel;
class QToolBar;

namespace cf {

class DocumentHost;

// "捕捉图片": the cut-out, to insert into the document, save or capture again.
class TFrmCutImage : public QDialog
{
    Q_OBJECT
public:
    // host gives the active project window's document host at the moment of
    // inserting, or null when there is none.
    TFrmCutImage(const QImage &cutOut, std::function<DocumentHost *()> host, QWidget *parent = nullptr);
    ~TFrmCutImage() override;

    const QImage &cutOut() const { return m_cutOut; }
    // The hand-over file for the document host, in the private working folder.
    static QString temporaryPicture();

    void cutAgain();
    void saveImageAs();
    void insertAndClose();

    QToolBar *toolBar = nullptr;
    QLabel *DrawPicture = nullptr;

signals:
    // "重新捕捉": start a new capture once this window is hidden.
    void afreshCut();

protected:
    void done(int result) override;

private:
    QImage m_cutOut;
    std::function<DocumentHost *()> m_host;
};

} // namespace cf
