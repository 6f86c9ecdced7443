// signers, signer, sign, unsign, unsigned: the project's signers and their
// signatures on the records, as 签名人, 签名, 取消签名 and 签名检查 do.
#include "Cli.h"
#include "HiddenOffice.h"
#include "PasswordInput.h"
#include "ProjectAccess.h"
#include "SignOptions.h"

#include "base/Error.h"
#include "data/Signers.h"
#include "project/ProjectSession.h"
#include "records/Signing.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace cf::cli {

namespace {

// Manages a project's signers, puts their signatures on records or takes them off, and finds
// signature places still blank. Signer data goes through SignerStore on the session's connection;
// signing, unsigning and the blank check run in SigningRun, which also needs a word processor
// host. The changing commands check names and options, open the project and then ask for
// passwords. PasswordInput hands passwords out one after another, so the order of the next calls
// is part of the interface. The last two functions stand outside the unnamed namespace and can be
// called from other source files.
const QString SignersUsage = QStringLiteral("PROJECT.GZL [--json]");
const QString SignerUsage = QStringLiteral(
    "add|change|remove PROJECT.GZL --name 姓名 [--role 角色 …] [--unit 单位] [--picture FILE.png] [--new-password] "
    "[--password-fd FD]");
const QString SignUsage = QStringLiteral("PROJECT.GZL --signer 姓名 [--node ID …] [--password-fd FD]");
const QString UnsignUsage = QStringLiteral("PROJECT.GZL --signer 姓名 --node ID [--node ID …] [--password-fd FD]");
const QString UnsignedUsage = QStringLiteral("PROJECT.GZL [--node ID …] [--role 角色] [--json]");

// The bound itself is allowed: 8388608 bytes pass, one more is refused.
constexpr qint64 MaxPictureBytes = 8 * 1024 * 1024;

QByteArray readPicture(const QString &path)
{
    // Tested before reading, so that an oversized file is not loaded into memory. A missing file
    // has size 0 for QFileInfo, passes here and is reported by the failed open below.
    if (QFileInfo(path).size() > MaxPictureBytes)
        throw Error(QStringLiteral("签名图片太大（最多 8 MB）：%1").arg(path));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法读取签名图片：%1").arg(path));
    return f.readAll();
}

QString passwordPrompt(const QString &name)
{
    return QStringLiteral("签名人“%1”的密码：").arg(name);
}

int runSigners(const QStringList &argsIn)
{
    QStringList args = argsIn;
    const bool json = takeFlag(args, QStringLiteral("--json"));
    expectArgs(args, 1, QStringLiteral("signers"), SignersUsage);
    ProjectSession session;
    session.open(args[0], ProjectSession::ReadOnly);
    SignerStore store(session.project().connection());
    JsonRows rows({QStringLiteral("name"), QStringLiteral("roles"), QStringLiteral("unit")});
    for (const Signer &s : store.signers()) {
        if (json)
            rows.add({s.name, s.roles.join(QLatin1Char(',')), s.unit});
        else
            printRow({s.name, s.roles.join(QLatin1Char(',')), s.unit});
    }
    if (json)
        rows.print();
    return 0;
}

// One PasswordInput serves the whole run and the verbs draw from it in a fixed order: add takes
// the password being set, change the current one and then, with --new-password, the new one,
// remove the current one. Input given through --password-fd has to follow that order.
int runSigner(const QStringList &argsIn)
{
    QStringList args = argsIn;
    const QString name = takeOption(args, QStringLiteral("--name")).trimmed();
    const QStringList roles = takeOptions(QStringLiteral("--role"));
    const QStringList units = takeOptions(QStringLiteral("--unit"));
    const QString picture = takeOption(args, QStringLiteral("--picture"));
    const bool newPassword = takeFlag(args, QStringLiteral("--new-password"));
    PasswordInput passwords(takeOption(args, QStringLiteral("--password-fd")));
    expectArgs(args, 2, QStringLiteral("signer"), SignerUsage);
    const QString verb = args[0];
    // The name was trimmed above, so one made of blanks counts as missing.
    if (name.isEmpty())
        throw UsageError(QStringLiteral("请用 --name 给出签名人的姓名"));

    ProjectSession session;
    session.open(args[1], ProjectSession::Writable);
    SignerStore store(session.project().connection());
    if (verb == QLatin1String("add")) {
        if (roles.isEmpty() || picture.isEmpty())
            throw UsageError(QStringLiteral("signer add 需要 --role 和 --picture"));
        // Read before the password is asked for, so a wrong picture path fails without making the
        // user type anything.
        const QByteArray png = readPicture(picture);
        // The true marks a password being set, which has to be given twice and match, as the help
        // text says. The calls without it ask for one that exists already.
        SecretBytes password = passwords.next(passwordPrompt(name), true);
        store.add({0, name, roles, units.value(0)}, png, password.bytes());
    } else if (verb == QLatin1String("change")) {
        // Options that were given fill a field; the others stay as Change sets them up.
        SignerStore::Change change;
        if (!roles.isEmpty())
            change.roles = roles;
        // The test is on the list and not on its text, so a unit that is in the list but empty is
        // still passed on.
        if (!units.isEmpty())
            change.unit = units.first();
        if (!picture.isEmpty())
            change.png = readPicture(picture);
        SecretBytes password = passwords.next(passwordPrompt(name));
        // Declared outside the if so that the bytes behind change.newPassword are still alive when
        // store.change runs.
        SecretBytes fresh;
        if (newPassword) {
            fresh = passwords.next(QStringLiteral("新密码："), true);
            change.newPassword = fresh.bytes();
        }
        store.change(name, password.bytes(), change);
    } else if (verb == QLatin1String("remove")) {
        SecretBytes password = passwords.next(passwordPrompt(name));
        store.remove(name, password.bytes());
    } else {
        // The verb is judged last, after the project was opened, so with an unknown verb and a
        // project that does not open the user hears about the project.
        throw UsageError(QStringLiteral("signer 只有 add、change 和 remove：%1").arg(verb));
    }
    return 0;
}

// The help of sign and unsign names these words, so the two must change together. Without a
// default label, compilers that check enum switches can point out a new Result that has no word;
// the empty string covers a value outside the enum.
QString resultWord(SigningRun::Result r)
{
    switch (r) {
    case SigningRun::Result::Signed: return QStringLiteral("signed");
    case SigningRun::Result::Unsigned: return QStringLiteral("unsigned");
    case SigningRun::Result::NoPlace: return QStringLiteral("no-place");
    case SigningRun::Result::AlreadySigned: return QStringLiteral("locked");
    case SigningRun::Result::NotSigner: return QStringLiteral("not-signed");
    case SigningRun::Result::NoDocument: return QStringLiteral("empty");
    case SigningRun::Result::Failed: return QStringLiteral("error");
    }
    return QString();
}

// Roles win over detail for the third column, and with neither the row has two. Only Failed
// changes the exit code: rows "12 signed" and "15 no-place" end in ExitOk, but with "15 error" the
// run ends in ExitFailed.
int printOutcomes(const std::vector<SigningRun::Outcome> &outcomes)
{
    bool failed = false;
    for (const SigningRun::Outcome &o : outcomes) {
        QStringList row {QString::number(o.id), resultWord(o.result)};
        if (!o.roles.isEmpty())
            row << o.roles.join(QLatin1Char(','));
        else if (!o.detail.isEmpty())
            row << o.detail;
        printRow(row);
        failed = failed || o.result == SigningRun::Result::Failed;
    }
    return failed ? ExitFailed : ExitOk;
}

// Both verbs share this path. They differ in the SigningRun call and in two rules: unsign needs at
// least one node, and it fails on records the signer never signed. For sign an empty node list
// goes to signTargets, which by the help text stands for the whole project.
int runSignOrUnsign(const QStringList &argsIn, bool sign)
{
    QStringList args = argsIn;
    const QString signer = takeOption(args, QStringLiteral("--signer")).trimmed();
    const QStringList nodes = takeOptions(QStringLiteral("--node"));
    PasswordInput passwords(takeOption(args, QStringLiteral("--password-fd")));
    expectArgs(args, 1, sign ? QStringLiteral("sign") : QStringLiteral("unsign"), sign ? SignUsage : UnsignUsage);
    if (signer.isEmpty())
        throw UsageError(QStringLiteral("请用 --signer 给出签名人的姓名"));
    if (!sign && nodes.isEmpty())
        throw UsageError(QStringLiteral("unsign 需要 --node 给出要取消签名的资料"));

    ProjectSession session;
    // Opened with the tree, unlike in runSigner, because signTargets resolves the records from the
    // project model.
    session.open(args[0], ProjectSession::WritableTree);
    const QList<SignTarget> records = signTargets(session.projectModel().tree(), nodes);
    SignerStore store(session.project().connection());
    // An unknown signer is refused before the prompt, so no password is typed for a name that is
    // not there.
    if (!store.signer(signer))
        throw Error(SignerStore::NoSignerMessage.arg(signer));
    // Kept to the end of the run, since the same bytes serve the trial below and then the signing
    // or unsigning itself.
    SecretBytes password = passwords.next(passwordPrompt(signer));
    // The password is tried before the office starts: a wrong one costs nothing.
    store.unlockPicture(signer, password.bytes()).wipe();

    // Must stay above run, which works with its host: locals are destroyed in reverse order, so
    // the office outlasts the run.
    HiddenOffice office;
    SigningRun run(session.project(), office.host());
    const auto outcomes = sign ? run.sign(signer, password.bytes(), records) : run.unsign(signer, password.bytes(), records);
    // Printed before the check below can throw, so the rows are not lost. If unsign gets 5 and 7
    // and 7 comes back not-signed, both rows appear, then the Error names 7 and the code computed
    // here is not returned.
    const int code = printOutcomes(outcomes);
    // Taking back what the signer never signed is not done: it is said, and fails.
    QStringList never;
    for (const SigningRun::Outcome &o : outcomes)
        if (!sign && o.result == SigningRun::Result::NotSigner)
            never << QString::number(o.id);
    if (!never.isEmpty())
        throw Error(QStringLiteral("签名人“%1”没有在资料 %2 上签名，无从取消。").arg(signer, never.join(QStringLiteral("、"))));
    return code;
}

// The exit code carries the answer: ExitFailed when a blank place was found, ExitOk when none was.
// With a role given only its blanks count, so a project whose blanks belong to other known roles
// ends in ExitOk.
int runUnsigned(const QStringList &argsIn)
{
    QStringList args = argsIn;
    const QStringList nodes = takeOptions(QStringLiteral("--node"));
    const QString role = takeOption(args, QStringLiteral("--role"));
    const bool json = takeFlag(args, QStringLiteral("--json"));
    expectArgs(args, 1, QStringLiteral("unsigned"), UnsignedUsage);
    ProjectSession session;
    session.open(args[0], ProjectSession::ReadTree);
    const QList<SignTarget> records = signTargets(session.projectModel().tree(), nodes);
    HiddenOffice office;
    SigningRun run(session.project(), office.host());
    JsonRows rows({QStringLiteral("id"), QStringLiteral("record"), QStringLiteral("role"), QStringLiteral("expected")});
    bool any = false;
    for (const SigningRun::Blank &b : run.blanks(records)) {
        if (!role.isEmpty() && b.role != role)
            continue;
        any = true;
        if (json)
            rows.add({b.id, b.record, b.role, b.expected});
        else
            printRow({QString::number(b.id), b.record, b.role, b.expected});
    }
    // The role needs checking only when nothing matched, as a match already proves that it exists.
    // This comes before rows.print, so a mistyped role does not produce an empty JSON array that
    // looks like a result.
    if (!role.isEmpty() && !any) {
        // A role no form, signer or signature knows is a typing mistake, not a clean check.
        QStringList known = SignerStore::StandardRoles;
        SignerStore store(session.project().connection());
        for (const Signer &s : store.signers())
            known += s.roles;
        for (const Signature &s : store.signatures())
            known << s.role;
        known.removeDuplicates();
        if (!known.contains(role))
            throw UsageError(QStringLiteral("没有“%1”这个签名角色。已知的角色：%2").arg(role, known.join(QStringLiteral("、"))));
    }
    if (json)
        rows.print();
    return any ? ExitFailed : ExitOk;
}

// Must stay above the registrars that append it to their help: below them it would not be set up
// yet when they read it.
const QString PasswordHelp = QStringLiteral(
    "密码从终端输入（不回显），或用 --password-fd FD 从文件描述符读取（每行一个密码；新密码如在终端上一样给两行，两行须相同），从不写在命令行上。");

const Registrar signersReg({QStringLiteral("signers"), SignersUsage, QStringLiteral("列出工程的签名人"),
                            QStringLiteral("每行：姓名、角色（逗号分隔）、单位。--json 的键：name、roles、unit。"),
                            runSigners});

const Registrar signerReg({QStringLiteral("signer"), SignerUsage, QStringLiteral("添加、修改或删除签名人"),
                           QStringLiteral("add：--name、--role（可重复）、--unit、--picture（透明背景的 PNG），密码输入两次；\n"
                                          "change：先输入签名人的密码，再按 --role、--unit、--picture 修改，--new-password 另设新密码；\n"
                                          "remove：输入签名人的密码；已有签名的签名人不能删除。\n"
                                          "签名图片用由签名人密码导出的密钥加密保存在工程文件中。\n")
                               + PasswordHelp,
                           runSigner});

// The lambda fixes the sign flag, because a registered run function takes just the argument list.
const Registrar signReg({QStringLiteral("sign"), SignUsage, QStringLiteral("以签名人的身份签名资料（在隐藏的文字处理器中）"),
                         QStringLiteral("把签名人的签名图片放进 --node 给出的节点及其下（默认整个工程）每份资料中该签名人角色的签名位置"
                                        "（书签 Sign_角色），日期写入 SignDate_角色；已签的位置不变。全部资料在一个事务中写回。\n"
                                        "每行：ID，signed 和角色、no-place、locked 和已签的人、empty 或 error 和原因；有 error 时退出码为 1。\n")
                             + PasswordHelp,
                         [](const QStringList &a) { return runSignOrUnsign(a, true); }});

const Registrar unsignReg({QStringLiteral("unsign"), UnsignUsage, QStringLiteral("取消签名人在资料上的签名"),
                           QStringLiteral("需要签名时的密码。每行：ID，unsigned 和角色，或 not-signed。\n") + PasswordHelp,
                           [](const QStringList &a) { return runSignOrUnsign(a, false); }});

const Registrar unsignedReg({QStringLiteral("unsigned"), UnsignedUsage, QStringLiteral("签名检查：列出还没有签名的签名位置"),
                             QStringLiteral("每行：ID、资料名称、角色、按工程概况应签名的人；--role 只列这一角色。"
                                            "有未签的位置时退出码为 1。--json 的键：id、record、role、expected。"),
                             runUnsigned});

} // namespace

// An empty path gives nullopt, so the caller can tell that no certificate is in use from one that
// is.
std::optional<pdfsign::Certificate> takeCertificate()
{
    QStringList none;
    const QString path = takeOption(none, QStringLiteral("--sign"));
    const QString fd = takeOption(none, QStringLiteral("--cert-password-fd"));
    if (path.isEmpty()) {
        // A password source without a certificate has nothing to unlock, so it is refused instead
        // of being silently ignored.
        if (!fd.isEmpty())
            throw UsageError(QStringLiteral("--cert-password-fd 要与 --sign 一起使用"));
        return std::nullopt;
    }
    PasswordInput passwords(fd);
    pdfsign::Certificate certificate;
    certificate.path = path;
    // The prompt shows the file name without its folders, while the certificate keeps the path as
    // given.
    certificate.password = passwords.next(QStringLiteral("证书 %1 的密码：").arg(QFileInfo(path).fileName()));
    pdfsign::signerName(certificate);
    return certificate;
}

// Blank places end up as a note on stderr and not in a return value, unlike in runUnsigned. The
// host is built on the office process the caller passes in, where runUnsigned has a HiddenOffice
// of its own.
void warnUnsigned(ProjectSession &session, OfficeProcess *office, const QStringList &nodes)
{
    // With no signers in the project the check ends here, before a host is built and the records
    // are gone through.
    if (SignerStore(session.project().connection()).signers().empty())
        return;
    LibreOfficeHost host(office, LibreOfficeHost::Mode::Hidden);
    SigningRun run(session.project(), host);
    const auto blanks = run.blanks(signTargets(session.projectModel().tree(), nodes));
    if (blanks.empty())
        return;
    QString text = QStringLiteral("注意：%1 处签名位置还没有签名：\n").arg(blanks.size());
    // The ID goes in first; the arg with three strings then fills the other places in one pass, so
    // a record name that contains "%3" stays as it is and is not taken for a place to fill.
    for (const SigningRun::Blank &b : blanks)
        text += QStringLiteral("  %1\t%2\t%3\t%4\n").arg(b.id).arg(b.record, b.role, b.expected);
    // fwrite needs the length in bytes, which differs from text.size(): a common Chinese character
    // is one QChar but three bytes in UTF-8.
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace cf::cli
