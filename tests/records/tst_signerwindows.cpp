// The signers' windows: a signer added with a signature drawn on the pad or
// scanned, changed and removed only with the signer's own password, and
// 签名 / 签名检查 over the project's records in a real office.
#include "Fixtures.h"
#include "OfficeFixture.h"
#include "RecordingPrompter.h"
#include "TestGuard.h"

#include "base/Progress.h"
#include "base/WorkDir.h"
#include "project/ProjectSession.h"
#include "records/TFrmSigning.h"
#include "records/TFrmSigners.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace cf;

namespace {

// Only adds a check and clears none, so on an existing signer the new role joins those already
// held. QVERIFY leaves just this helper, so after a failure here the caller still runs on.
void checkRole(TFrmSignerEdit &edit, const QString &role)
{
    const auto items = edit.roleList()->findItems(role, Qt::MatchExactly);
    QVERIFY(!items.isEmpty());
    items.first()->setCheckState(Qt::Checked);
}

void drawSignature(SignaturePad *pad)
{
    pad->stroke({{20, 60}, {60, 30}, {100, 70}, {140, 35}, {200, 65}});
}

} // namespace

// The office makes two documents once, a form with a signing place and a plain sheet. Before each
// test init builds a new project file with both and opens it in m_session, and cleanup closes it,
// so signers and signatures from one test are not seen by the next. The tests drive the dialogs
// through their own fields and then read SignerStore or the check list to see what was really
// stored.
class TestSignerWindows : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_n = 0;
    QString m_form, m_plain;
    std::unique_ptr<ProjectSession> m_session;

    ProjectFile &project() { return m_session->project(); }

    // Goes the way a user would: a null signer opens the dialog for a new entry, and name, role,
    // picture and both password fields must be filled before save accepts it.
    void addByDialog(const QString &name, const QString &role, const QByteArray &password)
    {
        TFrmSignerEdit edit(project(), nullptr);
        edit.nameEdit()->setText(name);
        checkRole(edit, role);
        drawSignature(edit.pad());
        edit.newPasswordEdit()->setText(QString::fromUtf8(password));
        edit.confirmEdit()->setText(QString::fromUtf8(password));
        QVERIFY(edit.save());
    }

private slots:
    void initTestCase()
    CF_TRY {
        // Keeps progress windows from opening during an unattended run.
        SetProgressWindowEnabled(false);
        QVERIFY2(test::office(), qPrintable(test::officeFailure()));
        // Must be set before the next line, which creates the folder that WorkDir::path() gives
        // back.
        WorkDir::setPath(m_dir.filePath(QStringLiteral("work/")));
        QVERIFY(QDir().mkpath(WorkDir::path()));
        // One cell holds both empty places, for the signature and for its date. Their names end in
        // the role, and it has to be the same text as the role given to the signer, or the form
        // would count as having no place for him.
        m_form = test::makeDocument(m_dir.filePath(QStringLiteral("form.doc")),
                                    test::table(QStringLiteral("T"), {{QStringLiteral("专业监理工程师：")
                                                                       + test::collapsedBookmark(QStringLiteral("Sign_专业监理工程师"))
                                                                       + test::collapsedBookmark(QStringLiteral("SignDate_专业监理工程师"))}}));
        m_plain = test::makeDocument(m_dir.filePath(QStringLiteral("plain.doc")), test::para(QStringLiteral("白表")));
    }
    CF_TEST_GUARD

    void init()
    CF_TRY {
        const QString path = m_dir.filePath(QStringLiteral("p%1.GZL").arg(++m_n));
        // The project names 王五 for the role, while the tests sign as 王工. The difference shows that
        // the check's expected name comes from here and not from the signers.
        test::makeProjectFile(path, {{QStringLiteral("专业监理工程师"), QStringLiteral("王五"), 0, QStringLiteral("GC专业监理工程师")}});
        {
            // pf has a block of its own so that it is destroyed before the session opens the same
            // file.
            ProjectFile pf;
            pf.open(path);
            pf.insertNode(1, 0, {QString(), QStringLiteral("0"), QStringLiteral("-1"), {}, {}, QStringLiteral("工程"), {}});
            pf.insertFolder(2, 1, QStringLiteral("1"), QStringLiteral("一层"));
            // Under folder 2 lie 记录甲 (3) and 记录乙 (4), both with the signing place, and 白表 (5)
            // without one. The signing test relies on exactly this mix.
            pf.insertDocument(3, 2, {QString(), QStringLiteral("2"), QStringLiteral("2"), {}, {}, QStringLiteral("记录甲"), {}}, m_form);
            pf.insertDocument(4, 3, {QString(), QStringLiteral("2"), QStringLiteral("2"), {}, {}, QStringLiteral("记录乙"), {}}, m_form);
            pf.insertDocument(5, 4, {QString(), QStringLiteral("2"), QStringLiteral("2"), {}, {}, QStringLiteral("白表"), {}}, m_plain);
        }
        m_session = std::make_unique<ProjectSession>();
        m_session->projectPath = path;
        m_session->openProject();
        QVERIFY(project().isOpen());
        m_session->loadProjectTree();
    }
    CF_TEST_GUARD

    void cleanup()
    {
        // The asker is set by a free function and would outlive the test that installed it.
        // Clearing it here works even when that test stopped early at a failed check.
        setSignerPasswordAsker({});
        m_session.reset();
    }

    void drawnSignatureIsStoredSealed()
    CF_TRY {
        addByDialog(QStringLiteral("王工"), QStringLiteral("专业监理工程师"), "wang-secret");
        const auto s = SignerStore(project().connection()).signer(QStringLiteral("王工"));
        QVERIFY(s);
        // Reading the picture back needs the signer's password, so the preview below also shows
        // that the password typed in the dialog opens what was stored.
        QCOMPARE(s->roles, QStringList {QStringLiteral("专业监理工程师")});
        const QImage picture = signerpicture::preview(
            SignerStore(project().connection()).unlockPicture(QStringLiteral("王工"), "wang-secret").bytes());
        QVERIFY(!picture.isNull());
        QVERIFY(picture.hasAlphaChannel());
        // The corner lies off the drawn stroke, so it has to be clear background.
        QCOMPARE(qAlpha(picture.pixel(0, 0)), 0);
    }
    CF_TEST_GUARD

    void scannedSignatureLosesItsPaper()
    {
        QImage scan(300, 100, QImage::Format_RGB32);
        // Slightly off white, as scanned paper is, so removing only pure white would not pass.
        scan.fill(QColor(250, 250, 245));
        // A line one pixel high and 200 long, from x 50 to 249. The limits below thus leave less
        // than 20 pixels for the two side margins together.
        for (int x = 50; x < 250; ++x)
            scan.setPixel(x, 50, qRgb(10, 10, 80));
        const QImage kept = signerpicture::preview(signerpicture::fromImage(scan));
        QVERIFY(kept.hasAlphaChannel());
        // Trimmed to the stroke and a small margin, the paper transparent.
        QVERIFY(kept.width() < 220 && kept.height() < 20);
        QCOMPARE(qAlpha(kept.pixel(0, 0)), 0);
        // No image and a sheet without ink both give empty bytes, so there is nothing that could
        // be stored as a signature.
        QVERIFY(signerpicture::fromImage(QImage()).isEmpty());
        QImage blank(100, 40, QImage::Format_RGB32);
        blank.fill(Qt::white);
        QVERIFY(signerpicture::fromImage(blank).isEmpty());
    }

    // Each row gets one thing wrong and the rest right, so the refusal can only come from that
    // one. The differing passwords differ in the case of a single letter.
    void refusedDialogsStoreNothing_data()
    {
        QTest::addColumn<bool>("draw");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("role");
        QTest::newRow("no picture") << false << QStringLiteral("wang-secret") << QStringLiteral("专业监理工程师");
        QTest::newRow("passwords differ") << true << QStringLiteral("wang-secreT") << QStringLiteral("专业监理工程师");
        QTest::newRow("no role") << true << QStringLiteral("wang-secret") << QString();
    }
    void refusedDialogsStoreNothing()
    CF_TRY {
        QFETCH(bool, draw);
        QFETCH(QString, confirm);
        QFETCH(QString, role);
        test::TestPrompter prompts;
        TFrmSignerEdit edit(project(), nullptr);
        edit.nameEdit()->setText(QStringLiteral("王工"));
        if (!role.isEmpty())
            checkRole(edit, role);
        if (draw)
            drawSignature(edit.pad());
        edit.newPasswordEdit()->setText(QStringLiteral("wang-secret"));
        edit.confirmEdit()->setText(confirm);
        QVERIFY(!edit.save());
        // Exactly one message: a refusal must be told to the user, and only once.
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(SignerStore(project().connection()).signers().empty());
    }
    CF_TEST_GUARD

    void changeAndRemoveNeedTheSignersPassword()
    CF_TRY {
        addByDialog(QStringLiteral("王工"), QStringLiteral("专业监理工程师"), "wang-secret");
        // A copy taken before the edits; both passes of the loop start from it, and it must
        // outlive the dialogs that are given its address.
        const Signer s = *SignerStore(project().connection()).signer(QStringLiteral("王工"));
        test::TestPrompter prompts;
        // The wrong password comes first, so the single message counted after the loop belongs to
        // it, and the right one must save without any message. The new password fields stay empty,
        // which keeps the old password: it is used again for the removal below.
        for (const QString &typed : {QStringLiteral("guess-one"), QStringLiteral("wang-secret")}) {
            TFrmSignerEdit edit(project(), &s);
            checkRole(edit, QStringLiteral("总监理工程师"));
            edit.passwordEdit()->setText(typed);
            QCOMPARE(edit.save(), typed == QStringLiteral("wang-secret"));
        }
        QCOMPARE(prompts.messages.size(), 1);
        // A wrong password is a refusal, shown with the error icon.
        QCOMPARE(prompts.log.last().kind, QStringLiteral("error"));
        QCOMPARE(SignerStore(project().connection()).signer(QStringLiteral("王工"))->roles,
                 (QStringList {QStringLiteral("专业监理工程师"), QStringLiteral("总监理工程师")}));

        TFrmSigners list(project());
        QCOMPARE(list.list()->topLevelItemCount(), 1);
        // The question whether to remove is answered with yes, so only the password can stop the
        // removal.
        prompts.answer = true;
        // Returning true means a password was entered, not that it is right; removeSigner still
        // has to check it.
        setSignerPasswordAsker([](QWidget *, const QString &, QByteArray &p) {
            p = "guess-two";
            return true;
        });
        list.removeSigner();
        QCOMPARE(list.list()->topLevelItemCount(), 1);
        QCOMPARE(prompts.log.last().kind, QStringLiteral("error"));
        setSignerPasswordAsker([](QWidget *, const QString &, QByteArray &p) {
            p = "wang-secret";
            return true;
        });
        list.removeSigner();
        QCOMPARE(list.list()->topLevelItemCount(), 0);
        QVERIFY(SignerStore(project().connection()).signers().empty());
    }
    CF_TEST_GUARD

    void signTheChosenRecordsAndCheck()
    CF_TRY {
        addByDialog(QStringLiteral("王工"), QStringLiteral("专业监理工程师"), "wang-secret");
        test::TestPrompter prompts;
        int before = 0, after = 0;
        SigningHooks hooks;
        // Returns true each time, which lets the write go ahead; the counting is what the test is
        // after.
        hooks.beforeWrite = [&] { return ++before > 0; };
        hooks.afterWrite = [&] { ++after; };

        TFrmSignCheck check(*m_session, test::office(), hooks);
        check.refresh();
        // 记录甲 and 记录乙 lack a signature; 白表 has no place for one and is not listed.
        QCOMPARE(check.list()->topLevelItemCount(), 2);
        QCOMPARE(check.list()->topLevelItem(0)->text(TFrmSignCheck::ColExpected), QStringLiteral("王五"));

        // The third argument is the selection, here 记录甲 alone, and the fourth the branch, folder
        // 2. The window starts on the selection.
        TFrmSigning sign(*m_session, test::office(), {QStringLiteral("3")}, QStringLiteral("2"), hooks);
        QVERIFY(sign.selectionButton()->isChecked());
        sign.passwordEdit()->setText(QStringLiteral("wang-secreT"));
        // Taken just before the run, so hook calls made earlier by the check window do not count.
        const int calls = before;
        sign.runChosen(true);
        QVERIFY(sign.lastReport().contains(QStringLiteral("密码不对")));
        QCOMPARE(prompts.log.last().kind, QStringLiteral("error"));
        QCOMPARE(before, calls); // the open record is left alone for a wrong password
        // The wrong password must have left the stored records unsigned too, so both are still
        // listed.
        check.refresh();
        QCOMPARE(check.list()->topLevelItemCount(), 2);

        sign.passwordEdit()->setText(QStringLiteral("wang-secret"));
        sign.runChosen(true);
        QCOMPARE(sign.lastReport(), QStringLiteral("已签名 1 份资料。"));
        check.refresh();
        QCOMPARE(check.list()->topLevelItemCount(), 1);
        QCOMPARE(check.list()->topLevelItem(0)->text(TFrmSignCheck::ColRecord), QStringLiteral("记录乙"));

        // The branch: the signed record is locked, the plain one has no place.
        sign.branchButton()->setChecked(true);
        sign.passwordEdit()->setText(QStringLiteral("wang-secret"));
        sign.runChosen(true);
        // The three records of the folder each fall into one group: 记录乙 is signed now, 记录甲 was
        // signed in the run before, 白表 has no place. A place already signed is skipped and not
        // signed over.
        QCOMPARE(sign.lastReport(), QStringLiteral("已签名 1 份资料；1 份签名位置已有签名；1 份没有此签名人角色的签名位置。"));
        check.refresh();
        QCOMPARE(check.list()->topLevelItemCount(), 0);
        // Each beforeWrite must have had its afterWrite, or whoever made way for the write would
        // not be told that it is over.
        QCOMPARE(before, after);
    }
    CF_TEST_GUARD
};

QTEST_MAIN(TestSignerWindows)
#include "tst_signerwindows.moc"
