#pragma once

#include "records/PdfSigning.h"
#include "records/Signing.h"

#include <QDialog>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace cf {

class OfficeProcess;
class ProjectSession;

// Around a run that writes records: the project window stores and closes the
// record it shows before, and shows it again after.
struct SigningHooks
{
    std::function<bool()> beforeWrite; // false: the run does not start
    std::function<void()> afterWrite;
    std::function<void(qint64)> openRecord; // the check list's double click
};

// "签名": the chosen records (the selection, the branch, or the whole project)
// signed, or taken back, as one signer with that signer's password once.
class TFrmSigning : public QDialog
{
    Q_OBJECT
public:
    // selected: the IDs of the selected nodes; branch: the focused node's ID.
    TFrmSigning(ProjectSession &session, OfficeProcess *office, QStringList selected, QString branch,
             SigningHooks hooks = {}, QWidget *parent = nullptr);

    QComboBox *signerBox() const { return m_signer; }
    QLineEdit *passwordEdit() const { return m_password; }
    QRadioButton *selectionButton() const { return m_selection; }
    QRadioButton *branchButton() const { return m_branch; }
    QRadioButton *projectButton() const { return m_project; }
    QPushButton *signButton() const { return m_sign; }
    QPushButton *unsignButton() const { return m_unsign; }
    // The summary shown after the last run.
    QString lastReport() const { return m_report; }

    // 签名(&S) or 取消签名(&U) on the chosen records.
    void runChosen(bool sign);
    static QString report(const std::vector<SigningRun::Outcome> &outcomes, bool sign);

private:
    QList<SignTarget> chosenRecords();
    ProjectSession &m_session;
    OfficeProcess *m_office;
    QStringList m_selectedIds;
    QString m_branchId;
    SigningHooks m_hooks;
    QString m_report;
    QComboBox *m_signer = nullptr;
    QLineEdit *m_password = nullptr;
    QRadioButton *m_selection = nullptr;
    QRadioButton *m_branch = nullptr;
    QRadioButton *m_project = nullptr;
    QPushButton *m_sign = nullptr;
    QPushButton *m_unsign = nullptr;
};

// "签名检查": the records whose places a role has not signed yet, with who
// should sign by the project information.
class TFrmSignCheck : public QDialog
{
    Q_OBJECT
public:
    enum Column { ColRecord = 0, ColRole = 1, ColExpected = 2, ColId = 3 };
    TFrmSignCheck(ProjectSession &session, OfficeProcess *office, SigningHooks hooks = {}, QWidget *parent = nullptr);

    QTreeWidget *list() const { return m_list; }
    QComboBox *roleBox() const { return m_role; }
    // Looks again at every record of the project (under the progress window).
    void refresh();

private:
    void fill();
    ProjectSession &m_session;
    OfficeProcess *m_office;
    SigningHooks m_hooks;
    std::vector<SigningRun::Blank> m_blanks;
    QTreeWidget *m_list = nullptr;
    QComboBox *m_role = nullptr;
    QLabel *m_summary = nullptr;
};

// Before records go out (print, PDF): when the project has signers and some
// places below nodes are blank, they are listed and the user asked whether to
// go on. True: go on.
bool confirmUnsignedOutput(ProjectSession &session, OfficeProcess *office, const QStringList &nodes, QWidget *parent);

// The certificate a PDF export is signed with, asked for after the user chose
// to sign: the PKCS#12 file and its password, tried at once. nullopt: not signed.
class TFrmPdfCertificate : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmPdfCertificate(QWidget *parent = nullptr);
    QLineEdit *fileEdit() const { return m_file; }
    QLineEdit *passwordEdit() const { return m_password; }
    // The certificate as the dialog holds it, tried; nullopt with the reason shown.
    std::optional<pdfsign::Certificate> take();
    static std::optional<pdfsign::Certificate> ask(QWidget *parent);
    // Another way to ask (tests answer it); an empty function restores the dialog.
    using Asker = std::function<std::optional<pdfsign::Certificate>(QWidget *)>;
    static void setAsker(Asker ask);

private:
    QLineEdit *m_file = nullptr;
    QLineEdit *m_password = nullptr;
    std::optional<pdfsign::Certificate> m_taken;
};

} // namespace cf
