#pragma once

#include "data/Signers.h"

#include <QDialog>
#include <QImage>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace cf {

class ProjectFile;

// A small pad to sign on with the mouse: dark strokes on a transparent ground.
class SignaturePad : public QWidget
{
    Q_OBJECT
public:
    explicit SignaturePad(QWidget *parent = nullptr);
    QImage picture() const { return m_image; }
    bool isBlank() const { return m_blank; }
    void clear();
    QSize sizeHint() const override { return {360, 120}; }
    // Draws a stroke through the points (pad coordinates), as the mouse would.
    void stroke(const QList<QPoint> &points);

signals:
    void changed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void lineTo(const QPoint &p);
    QImage m_image;
    QPoint m_last;
    bool m_blank = true;
};

namespace signerpicture {
// A signature as the program keeps it: trimmed to its strokes, at most 600
// pixels wide, a white or near-white ground (a scan) made transparent, as PNG
// bytes made in memory.
QByteArray fromImage(const QImage &image);
// What the picture shows, for the dialogs.
QImage preview(const QByteArray &png);
} // namespace signerpicture

// One signer's name, roles, unit, picture and password: a new one, or a
// change after the signer's own password.
class TFrmSignerEdit : public QDialog
{
    Q_OBJECT
public:
    // existing: the signer changed, or nullptr for a new one.
    TFrmSignerEdit(ProjectFile &project, const Signer *existing, QWidget *parent = nullptr);

    QLineEdit *nameEdit() const { return m_name; }
    QListWidget *roleList() const { return m_roles; }
    QLineEdit *otherRoleEdit() const { return m_otherRole; }
    QLineEdit *unitEdit() const { return m_unit; }
    SignaturePad *pad() const { return m_pad; }
    QLineEdit *passwordEdit() const { return m_password; }
    QLineEdit *newPasswordEdit() const { return m_newPassword; }
    QLineEdit *confirmEdit() const { return m_confirm; }
    QPushButton *okButton() const { return m_ok; }
    // The picture taken from a file (for tests: as 从文件 would).
    void takePictureFile(const QString &path);

    // Stores what the dialog holds; false with the reason shown when it cannot.
    bool save();

    static inline const QStringList &StandardRoles = SignerStore::StandardRoles;

private:
    QStringList chosenRoles() const;
    ProjectFile &m_project;
    std::optional<Signer> m_existing;
    QByteArray m_filePicture; // from 从文件, until the pad is used
    QLineEdit *m_name = nullptr;
    QListWidget *m_roles = nullptr;
    QLineEdit *m_otherRole = nullptr;
    QLineEdit *m_unit = nullptr;
    SignaturePad *m_pad = nullptr;
    QLabel *m_shown = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_newPassword = nullptr;
    QLineEdit *m_confirm = nullptr;
    QPushButton *m_ok = nullptr;
};

// "签名人": the project's signers, added, changed and removed each with the
// signer's own password.
class TFrmSigners : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmSigners(ProjectFile &project, QWidget *parent = nullptr);
    static void run(ProjectFile &project, QWidget *parent);

    QTreeWidget *list() const { return m_list; }
    void reload();
    void addSigner();
    void changeSigner();
    void removeSigner();

private:
    QString currentName() const;
    ProjectFile &m_project;
    QTreeWidget *m_list = nullptr;
};

// Asks for a signer's password in a small modal box; false when cancelled.
bool askSignerPassword(QWidget *parent, const QString &name, QByteArray &password);
// Another way to ask (tests answer it); an empty function restores the box.
using SignerPasswordAsker = std::function<bool(QWidget *, const QString &, QByteArray &)>;
void setSignerPasswordAsker(SignerPasswordAsker ask);

} // namespace cf
