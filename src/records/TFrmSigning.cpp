/*
 * Runs the dialogs that sign records, list places still unsigned, and ask for the certificate of a
 * PDF export, along with the yes/no check made before output. Work on records follows one path: a
 * scope becomes a list of SignTarget, a LibreOfficeHost over the office process is opened for a
 * SigningRun, and its per-record steps drive a progress window. In the two signing dialogs the
 * SigningHooks callbacks frame that work, beforeWrite being able to call it off. The results stay
 * in members, so the report text and the filtered list are built from them without loading records
 * again. The certificate dialog stands apart and hands back a certificate only once it has been
 * tried.
 */
#include "records/TFrmSigning.h"

#include "base/Progress.h"
#include "base/Prompter.h"
#include "document/LibreOfficeHost.h"
#include "document/OfficeProcess.h"
#include "document/RunOffice.h"
#include "project/ProjectSession.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace cf {

namespace {

// The progress window over one run, closed however it ends.
struct ProgressShown
{
    // ShowProgress and CloseProgress are paired through the object's lifetime, so the window also
    // closes when the run inside the scope throws.
    ProgressShown(const QString &title, int max) { ShowProgress(title, max); }
    ~ProgressShown() { CloseProgress(); }
    SigningRun::Step step()
    {
        // The total is ignored because the maximum was already given to ShowProgress. A step with
        // an empty name moves the position but leaves the last detail text standing. The lambda
        // captures nothing, so it does not depend on this object staying alive.
        return [](int done, int total, const QString &name) {
            Q_UNUSED(total);
            SetProgressPosition(done);
            if (!name.isEmpty())
                SetProgressDetail(name);
        };
    }
};

} // namespace

// Builds the form once from the signers present at that moment; a signer added later does not
// appear in an open dialog. Selection and branch are fixed here too, while the records below them
// are looked up at each run.
TFrmSigning::TFrmSigning(ProjectSession &session, OfficeProcess *office, QStringList selected, QString branch,
                   SigningHooks hooks, QWidget *parent)
    : QDialog(parent), m_session(session), m_office(office), m_selectedIds(std::move(selected)),
      m_branchId(std::move(branch)), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("TFrmSigning"));
    setWindowTitle(QStringLiteral("签名"));
    auto *form = new QFormLayout;
    m_signer = new QComboBox(this);
    m_signer->setObjectName(QStringLiteral("CBoxSigner"));
    // The item text shows name and roles for the reader, but the bare name is stored as item data,
    // and that is what runChosen passes on as the signer.
    for (const Signer &s : SignerStore(session.project().connection()).signers())
        m_signer->addItem(QStringLiteral("%1（%2）").arg(s.name, s.roles.join(QStringLiteral("、"))), s.name);
    form->addRow(QStringLiteral("签名人(&N)："), m_signer);

    auto *scope = new QGroupBox(QStringLiteral("签名的资料"), this);
    auto *scopeLayout = new QVBoxLayout(scope);
    m_selection = new QRadioButton(QStringLiteral("选中的资料(&E)"), scope);
    m_branch = new QRadioButton(QStringLiteral("当前分支下的全部资料(&B)"), scope);
    m_project = new QRadioButton(QStringLiteral("整个工程(&W)"), scope);
    for (QRadioButton *b : {m_selection, m_branch, m_project})
        scopeLayout->addWidget(b);
    // An empty ID list stands for the whole project in chosenRecords, so a scope with nothing
    // behind it is disabled rather than left to be picked and widen the run. With no selection the
    // start choice is the whole project.
    m_selection->setEnabled(!m_selectedIds.isEmpty());
    m_branch->setEnabled(!m_branchId.isEmpty());
    (m_selectedIds.isEmpty() ? m_project : m_selection)->setChecked(true);
    form->addRow(scope);

    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("TxtPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("签名密码(&P)："), m_password);
    auto *note = new QLabel(QStringLiteral("签名图片放进资料中此签名人角色的签名位置，日期写在旁边；已签的位置不变。"
                                           "取消签名要用签名时的密码。"),
                            this);
    note->setWordWrap(true);

    auto *buttons = new QDialogButtonBox(this);
    // ActionRole keeps the dialog open after a run, so another scope or signer can follow; only
    // the close button ends it.
    m_sign = buttons->addButton(QStringLiteral("签名(&S)"), QDialogButtonBox::ActionRole);
    m_unsign = buttons->addButton(QStringLiteral("取消签名(&U)"), QDialogButtonBox::ActionRole);
    auto *close = buttons->addButton(QStringLiteral("关闭(&C)"), QDialogButtonBox::RejectRole);
    // Enter in the password field triggers signing, not taking back.
    m_sign->setDefault(true);
    m_sign->setEnabled(m_signer->count() > 0);
    m_unsign->setEnabled(m_signer->count() > 0);
    connect(m_sign, &QPushButton::clicked, this, [this] { runChosen(true); });
    connect(m_unsign, &QPushButton::clicked, this, [this] { runChosen(false); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(buttons);
    if (m_signer->count() == 0)
        note->setText(QStringLiteral("工程中还没有签名人：请先在“签名人”中添加。"));
    m_password->setFocus();
}

// Turns the checked button into node IDs and these into records. For the whole project neither
// branch applies and ids stays empty, which signTargets takes as the entire tree, the same call
// the sign check makes.
QList<SignTarget> TFrmSigning::chosenRecords()
{
    QStringList ids;
    if (m_selection->isChecked())
        ids = m_selectedIds;
    else if (m_branch->isChecked())
        ids = {m_branchId};
    return signTargets(m_session.projectModel().tree(), ids);
}

// Counts outcomes by result and joins them into one sentence, with a line for each failure below
// it. Example for signing: three Signed, one NoPlace and one Failed with ID 12 give "已签名 3 份资料",
// then "1 份" with the text of NoPlace, then "1 份" with the text of Failed, and on the next line
// "ID 12：" and its detail.
QString TFrmSigning::report(const std::vector<SigningRun::Outcome> &outcomes, bool sign)
{
    QMap<SigningRun::Result, int> counts;
    QStringList failures;
    for (const SigningRun::Outcome &o : outcomes) {
        ++counts[o.result];
        if (o.result == SigningRun::Result::Failed)
            failures << QStringLiteral("ID %1：%2").arg(o.id).arg(o.detail);
    }
    QStringList parts;
    // The leading count is shown even at zero, so the user reads plainly that nothing was signed
    // or taken back; the other results appear only when they occurred.
    const int done = counts.value(sign ? SigningRun::Result::Signed : SigningRun::Result::Unsigned);
    parts << (sign ? QStringLiteral("已签名 %1 份资料").arg(done) : QStringLiteral("已取消 %1 份资料的签名").arg(done));
    for (SigningRun::Result r : {SigningRun::Result::AlreadySigned, SigningRun::Result::NoPlace, SigningRun::Result::NotSigner,
                                 SigningRun::Result::NoDocument, SigningRun::Result::Failed})
        if (counts.value(r) > 0)
            parts << QStringLiteral("%1 份%2").arg(counts.value(r)).arg(SigningRun::resultText(r));
    QString text = parts.join(QStringLiteral("；")) + QStringLiteral("。");
    if (!failures.isEmpty())
        text += QLatin1Char('\n') + failures.join(QLatin1Char('\n'));
    return text;
}

// One run over the chosen scope, in a fixed order: records, password check, beforeWrite, the run,
// afterWrite, report. Leaving early for an empty scope or a refusing beforeWrite keeps the former
// m_report and the typed password.
void TFrmSigning::runChosen(bool sign)
{
    // With no signers the box has no current item, its data converts to an empty string and
    // nothing is run.
    const QString signer = m_signer->currentData().toString();
    if (signer.isEmpty())
        return;
    SecretBytes password(m_password->text().toUtf8());
    try {
        const QList<SignTarget> records = chosenRecords();
        if (records.isEmpty()) {
            prompter().information(QStringLiteral("选择的范围里没有资料。"));
            return;
        }
        // A wrong password is said before anything is stored or loaded.
        SignerStore(m_session.project().connection()).unlockPicture(signer, password.bytes()).wipe();
        // Asked only after the password has proved right, so a typing mistake does not disturb the
        // record the project window shows. An unset hook counts as consent.
        if (m_hooks.beforeWrite && !m_hooks.beforeWrite())
            return;
        std::vector<SigningRun::Outcome> outcomes;
        {
            LibreOfficeHost host(m_office, LibreOfficeHost::Mode::Hidden);
            SigningRun run(m_session.project(), host);
            ProgressShown progress(sign ? QStringLiteral("正在签名") : QStringLiteral("正在取消签名"), int(records.size()));
            try {
                outcomes = sign ? run.sign(signer, password.bytes(), records, progress.step())
                                : run.unsign(signer, password.bytes(), records, progress.step());
            } catch (...) {
                // beforeWrite has already taken effect, so its counterpart must run on failure
                // too. The exception then goes on: an Error is shown by the outer handler,
                // anything else leaves this method.
                if (m_hooks.afterWrite)
                    m_hooks.afterWrite();
                throw;
            }
        }
        // On success this runs after the block above has ended, so the progress window is closed
        // and the host gone before the project window shows its record again.
        if (m_hooks.afterWrite)
            m_hooks.afterWrite();
        m_report = report(outcomes, sign);
        m_password->clear();
        prompter().information(m_report);
    } catch (const Error &e) {
        // lastReport gives the error text after a failed run, not the summary of an earlier one.
        m_report = e.message();
        prompter().error(e.message(), QStringLiteral("提示"));
        // Typed again, not added to.
        m_password->selectAll();
        m_password->setFocus();
    }
}

// ---------------------------------------------------------------------------

TFrmSignCheck::TFrmSignCheck(ProjectSession &session, OfficeProcess *office, SigningHooks hooks, QWidget *parent)
    : QDialog(parent), m_session(session), m_office(office), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("TFrmSignCheck"));
    setWindowTitle(QStringLiteral("签名检查"));
    resize(680, 440);
    m_role = new QComboBox(this);
    m_role->setObjectName(QStringLiteral("CBoxRole"));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("cxTreeUnsigned"));
    m_list->setHeaderLabels({QStringLiteral("资料"), QStringLiteral("未签名的角色"), QStringLiteral("应签名人（工程概况）"),
                             QStringLiteral("ID")});
    m_list->setRootIsDecorated(false);
    // The ID column is hidden but must stay filled: activating a row reads the record's ID back
    // from its text.
    m_list->setColumnHidden(ColId, true);
    m_list->setColumnWidth(ColRecord, 300);
    m_list->setColumnWidth(ColRole, 160);
    m_list->setSortingEnabled(false);
    m_summary = new QLabel(this);
    auto *refresh = new QPushButton(QStringLiteral("重新检查(&R)"), this);
    auto *close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    connect(refresh, &QPushButton::clicked, this, &TFrmSignCheck::refresh);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Choosing another role only filters the blanks already found; it loads no records.
    connect(m_role, &QComboBox::currentIndexChanged, this, &TFrmSignCheck::fill);
    connect(m_list, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) {
        if (item && m_hooks.openRecord)
            m_hooks.openRecord(item->text(ColId).toLongLong());
    });
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("角色(&J)："), this));
    top->addWidget(m_role, 1);
    top->addWidget(refresh);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_summary, 1);
    bottom->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_list, 1);
    layout->addLayout(bottom);
}

// Collects the blanks of the whole project, then rebuilds the role box and the list. If
// beforeWrite refuses, everything shown stays as it was. If an Error is thrown while checking,
// m_blanks keeps its former content, and box and list are filled from that.
void TFrmSignCheck::refresh()
{
    try {
        if (m_hooks.beforeWrite && !m_hooks.beforeWrite())
            return;
        const QList<SignTarget> records = signTargets(m_session.projectModel().tree(), {});
        {
            LibreOfficeHost host(m_office, LibreOfficeHost::Mode::Hidden);
            SigningRun run(m_session.project(), host);
            ProgressShown progress(QStringLiteral("正在检查签名"), int(records.size()));
            m_blanks = run.blanks(records, progress.step());
        }
        if (m_hooks.afterWrite)
            m_hooks.afterWrite();
    } catch (const Error &e) {
        prompter().information(e.message());
    }
    // Read before the box is cleared, so the user's filter survives a new check.
    const QString chosen = m_role->currentData().toString();
    QStringList roles;
    for (const SigningRun::Blank &b : m_blanks)
        if (!roles.contains(b.role))
            roles << b.role;
    roles.sort();
    // Clearing and refilling the box would otherwise call fill for index changes halfway through,
    // with a role that is only current for a moment. The block lasts to the end of the method,
    // hence the direct call of fill.
    const QSignalBlocker block(m_role);
    m_role->clear();
    m_role->addItem(QStringLiteral("全部角色"), QString());
    for (const QString &r : roles)
        m_role->addItem(r, r);
    // findData gives -1 when the former role has no blanks left; the maximum turns that into 0,
    // the entry for all roles.
    m_role->setCurrentIndex(std::max(0, m_role->findData(chosen)));
    fill();
}

// Shows the blanks matching the chosen role; the entry for all roles carries an empty string and
// filters nothing.
void TFrmSignCheck::fill()
{
    const QString role = m_role->currentData().toString();
    m_list->clear();
    // A record can have several blanks, so records are counted by distinct ID and places by row.
    // Blanks for ID 7 in two roles and ID 9 in one give 2 records and 3 places.
    QSet<qint64> records;
    int places = 0;
    for (const SigningRun::Blank &b : m_blanks) {
        if (!role.isEmpty() && b.role != role)
            continue;
        auto *item = new QTreeWidgetItem(m_list, {b.record, b.role, b.expected.isEmpty() ? QStringLiteral("（未填写）") : b.expected,
                                                  QString::number(b.id)});
        item->setToolTip(ColRecord, QStringLiteral("ID %1，双击打开").arg(b.id));
        records.insert(b.id);
        ++places;
    }
    m_summary->setText(places == 0 ? QStringLiteral("没有未签名的签名位置。")
                                   : QStringLiteral("%1 份资料共 %2 处未签名。").arg(records.size()).arg(places));
}

// ---------------------------------------------------------------------------

bool confirmUnsignedOutput(ProjectSession &session, OfficeProcess *office, const QStringList &nodes, QWidget *parent)
{
    Q_UNUSED(parent);
    if (SignerStore(session.project().connection()).signers().empty())
        return true;
    std::vector<SigningRun::Blank> blanks;
    {
        const QList<SignTarget> records = signTargets(session.projectModel().tree(), nodes);
        ProgressShown progress(QStringLiteral("正在检查签名"), int(records.size()));
        const SigningRun::Step step = progress.step();
        // Every record is loaded to find its places: many of them go through
        // offices of their own, a new one for each few hundred, as a long
        // export does, so the window's office does not grow with them.
        const qsizetype every = RunOffice::renewEvery();
        // Separate offices are used only when an office was passed in, it cannot be renewed
        // itself, and the records exceed one portion. In all other cases a single pass covers
        // everything with the given office.
        const bool own = office && !office->isRenewable() && records.size() > every;
        // If renewEvery were 300, 700 records would go in passes starting at 0, 300 and 600, the
        // last holding 100, since mid stops at the end of the list.
        const qsizetype part = own ? every : std::max<qsizetype>(1, records.size());
        for (qsizetype start = 0; start < records.size(); start += part) {
            // Declared before the host so that it is destroyed after it: the host works on this
            // office until the end of the pass.
            std::unique_ptr<RunOffice> runOffice;
            if (own)
                runOffice = std::make_unique<RunOffice>(RunOffice::WindowProfile);
            LibreOfficeHost host(own ? runOffice->office() : office, LibreOfficeHost::Mode::Hidden);
            SigningRun run(session.project(), host);
            const std::vector<SigningRun::Blank> found = run.blanks(records.mid(start, part), [&](int done, int, const QString &name) {
                // blanks counts from the start of its own portion; adding start keeps the bar
                // moving over all records. The tenth record of a pass starting at 300 is reported
                // as 310.
                if (step)
                    step(int(start) + done, int(records.size()), name);
            });
            blanks.insert(blanks.end(), found.begin(), found.end());
        }
    }
    if (blanks.empty())
        return true;
    // Keeps the question short enough to read: 40 blanks give 15 lines and a closing one naming
    // the total of 40, while exactly 15 get no closing line.
    constexpr size_t Shown = 15;
    QStringList lines;
    for (size_t i = 0; i < blanks.size() && i < Shown; ++i)
        lines << QStringLiteral("%1　%2（%3）").arg(blanks[i].record, blanks[i].role,
                                                   blanks[i].expected.isEmpty() ? QStringLiteral("未填写") : blanks[i].expected);
    if (blanks.size() > Shown)
        lines << QStringLiteral("……（共 %1 处，见“签名检查”）").arg(blanks.size());
    return prompter().question(QStringLiteral("以下签名位置还没有签名：\n%1\n\n仍然输出吗？").arg(lines.join(QLatin1Char('\n'))));
}

TFrmPdfCertificate::TFrmPdfCertificate(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrmPdfCertificate"));
    setWindowTitle(QStringLiteral("PDF 数字签名"));
    auto *form = new QFormLayout;
    m_file = new QLineEdit(this);
    m_file->setObjectName(QStringLiteral("TxtCertificate"));
    auto *browse = new QPushButton(QStringLiteral("浏览(&B)…"), this);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(browse);
    auto *fileLabel = new QLabel(QStringLiteral("证书文件(&F)："), this);
    // The row holds a layout, not a single field, so the label's shortcut has to be tied to the
    // file field by hand.
    fileLabel->setBuddy(m_file);
    form->addRow(fileLabel, fileRow);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("TxtCertificatePassword"));
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("证书密码(&P)："), m_password);
    auto *note = new QLabel(QStringLiteral("用 PKCS#12 证书（.p12 / .pfx）对导出的 PDF 进行数字签名，"
                                           "收到的人可以验证它出自谁、签名后没有改动。"),
                            this);
    note->setWordWrap(true);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString path = prompter().openFileName(QStringLiteral("选择证书"),
                                                     QStringLiteral("PKCS#12 证书 (*.p12 *.pfx)"), QString());
        if (!path.isEmpty())
            m_file->setText(path);
    });
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("签名并导出(&O)"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
    // The dialog closes only with a certificate that passed take; after a failure it stays open
    // with the entries intact for correction.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        m_taken = take();
        if (m_taken)
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// Builds the certificate from the fields and tries it before handing it out, so a bad file or
// password shows up here and not in the middle of an export.
std::optional<pdfsign::Certificate> TFrmPdfCertificate::take()
{
    pdfsign::Certificate c;
    c.path = m_file->text().trimmed();
    c.password = SecretBytes(m_password->text().toUtf8());
    try {
        // Called for its exception alone; the name it returns is not used.
        pdfsign::signerName(c);
    } catch (const Error &e) {
        prompter().error(e.message(), QStringLiteral("提示"));
        return std::nullopt;
    }
    return c;
}

namespace {
// Holds the one replacement asker shared by setAsker and ask. It is returned by reference so that
// setAsker can exchange it, and being local to the function it is built on first use.
TFrmPdfCertificate::Asker &certificateAsker()
{
    static TFrmPdfCertificate::Asker ask;
    return ask;
}
} // namespace

void TFrmPdfCertificate::setAsker(Asker ask)
{
    certificateAsker() = std::move(ask);
}

// A set asker answers in place of the dialog, and its result is passed on unchanged, without being
// tried here.
std::optional<pdfsign::Certificate> TFrmPdfCertificate::ask(QWidget *parent)
{
    if (certificateAsker())
        return certificateAsker()(parent);
    TFrmPdfCertificate dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // m_taken is a member, which a plain return would copy; the explicit move takes it out before
    // the local dialog is destroyed.
    return std::move(dialog.m_taken);
}

} // namespace cf
