/*
 * Manages the signers kept in a project file: a pad to draw a signature on, the conversion of a
 * drawn or scanned picture to a trimmed PNG, a password prompt that can be replaced, the form for
 * one signer and the list of them all. A signature comes from the pad or from a file, passes
 * through signerpicture::fromImage() and goes with the password to SignerStore, which does the
 * storing. In the form the pad and m_filePicture exclude each other, kept so by the pad's
 * changed() signal. The list holds no data of its own and is read again after each successful
 * change.
 */
#include "records/TFrmSigners.h"

#include "base/Prompter.h"
#include "data/ProjectFile.h"

#include <QBuffer>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace cf {

// ---------------------------------------------------------------------------
// The pad

SignaturePad::SignaturePad(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SignaturePad"));
    setMinimumSize(300, 100);
    setCursor(Qt::CrossCursor);
    setToolTip(QStringLiteral("按住鼠标左键在这里签名"));
    m_image = QImage(sizeHint(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be filled before anything is drawn on it.
    m_image.fill(Qt::transparent);
}

// Emits changed() with the pad already marked blank; listeners have to ask isBlank() to tell
// clearing from drawing.
void SignaturePad::clear()
{
    m_image.fill(Qt::transparent);
    m_blank = true;
    update();
    emit changed();
}

void SignaturePad::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The image grows but does not shrink, so strokes outside a smaller widget survive until it is
    // enlarged again. An image of 400 x 120 in a widget of 300 x 200 becomes 400 x 200.
    if (size().width() > m_image.width() || size().height() > m_image.height()) {
        QImage larger(size().expandedTo(m_image.size()), QImage::Format_ARGB32_Premultiplied);
        larger.fill(Qt::transparent);
        // The temporary painter ends with this statement, before the image is assigned.
        QPainter(&larger).drawImage(0, 0, m_image);
        m_image = larger;
    }
}

void SignaturePad::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The white ground, the dashed base line and the frame are painted on the widget and not into
    // m_image, so they do not become part of the signature.
    p.fillRect(rect(), Qt::white);
    p.setPen(QPen(QColor(210, 210, 210), 1, Qt::DashLine));
    p.drawLine(10, height() * 3 / 4, width() - 10, height() * 3 / 4);
    p.drawImage(0, 0, m_image);
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// Draws from m_last and moves m_last on, so a caller starting a new stroke sets m_last first. It
// does not emit changed(); that is left to the callers.
void SignaturePad::lineTo(const QPoint &to)
{
    QPainter p(&m_image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(20, 20, 60), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(m_last, to);
    m_last = to;
    m_blank = false;
    update();
}

// Draws a whole stroke from code. The first point is joined to itself, and changed() comes once at
// the end; an empty list does nothing and emits nothing.
void SignaturePad::stroke(const QList<QPoint> &points)
{
    if (points.isEmpty())
        return;
    m_last = points.first();
    for (const QPoint &p : points)
        lineTo(p);
    emit changed();
}

void SignaturePad::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_last = event->position().toPoint();
        // The one-pixel line puts ink down at once, so a click without any movement still leaves a
        // dot.
        lineTo(m_last + QPoint(1, 0));
    }
}

void SignaturePad::mouseMoveEvent(QMouseEvent *event)
{
    // In a move event button() names no button; the ones held down are in buttons().
    if (event->buttons() & Qt::LeftButton) {
        lineTo(event->position().toPoint());
        emit changed();
    }
}

// ---------------------------------------------------------------------------
// Pictures

namespace signerpicture {

// Returns the picture as PNG, cropped to its ink and at most 600 pixels wide. An empty result
// means that there was no image or no ink on it, and callers test for that.
QByteArray fromImage(const QImage &source)
{
    if (source.isNull())
        return {};
    // The loops below read each pixel as a QRgb, which needs this 32-bit format. The test for an
    // alpha channel looks at the source, because the converted image has one in any case.
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    // A scan has a paper ground: light pixels become transparent.
    if (!source.hasAlphaChannel())
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if (qGray(line[x]) > 200)
                    line[x] = qRgba(255, 255, 255, 0);
        }
    // Grows to the smallest rectangle holding all pixels with an alpha above 16; fainter ones,
    // such as the edges of smoothed lines, do not widen it.
    QRect used;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) > 16)
                used |= QRect(x, y, 1, 1);
    }
    if (used.isEmpty())
        return {};
    // Leaves a margin of 4 pixels, cut off at the image edge. Ink from (10, 2) to (109, 41) gives
    // (6, -2) to (113, 45), and after the cut 108 x 46 pixels starting at (6, 0).
    image = image.copy(used.adjusted(-4, -4, 4, 4).intersected(image.rect()));
    // Wider pictures shrink in proportion, 1200 x 300 to 600 x 150; smaller ones are not enlarged.
    if (image.width() > 600)
        image = image.scaledToWidth(600, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QImage preview(const QByteArray &png)
{
    return QImage::fromData(png, "PNG");
}

} // namespace signerpicture

// ---------------------------------------------------------------------------
// Password box

namespace {

// The password is overwritten on cancel too, so callers must go by the return value: an empty
// password with true was confirmed by the user.
bool askInBox(QWidget *parent, const QString &name, QByteArray &password)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parent, QStringLiteral("签名密码"),
                                               QStringLiteral("请输入签名人“%1”的密码：").arg(name), QLineEdit::Password,
                                               QString(), &ok);
    password = text.toUtf8();
    return ok;
}

// Holds the one prompt function shared by all callers. Being a local static, it is set to the
// input box on first use, whichever function gets here first.
SignerPasswordAsker &passwordAsker()
{
    static SignerPasswordAsker ask = askInBox;
    return ask;
}

QLineEdit *passwordField(QWidget *parent, const QString &objectName)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(objectName);
    e->setEchoMode(QLineEdit::Password);
    return e;
}

} // namespace

bool askSignerPassword(QWidget *parent, const QString &name, QByteArray &password)
{
    return passwordAsker()(parent, name, password);
}

void setSignerPasswordAsker(SignerPasswordAsker ask)
{
    // An empty function brings the input box back, so the stored one can be called without a test.
    passwordAsker() = ask ? std::move(ask) : SignerPasswordAsker(askInBox);
}

// ---------------------------------------------------------------------------
// One signer

TFrmSignerEdit::TFrmSignerEdit(ProjectFile &project, const Signer *existing, QWidget *parent)
    : QDialog(parent), m_project(project)
{
    // Keeps its own copy, so the pointer has to be valid during construction only. Whether
    // m_existing is set later decides between adding and changing in save().
    if (existing)
        m_existing = *existing;
    setObjectName(QStringLiteral("TFrmSignerEdit"));
    setWindowTitle(existing ? QStringLiteral("修改签名人") : QStringLiteral("添加签名人"));
    auto *form = new QFormLayout;
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("TxtName"));
    // The name is the key by which save() finds the signer to change, so it is fixed once the
    // signer exists.
    m_name->setReadOnly(existing != nullptr);
    form->addRow(QStringLiteral("姓名(&N)："), m_name);

    m_roles = new QListWidget(this);
    m_roles->setObjectName(QStringLiteral("ListRoles"));
    m_roles->setMaximumHeight(110);
    // Roles of the signer that are not among the standard ones get a row as well; without it
    // chosenRoles() would leave them out and saving would remove them.
    QStringList roles = StandardRoles;
    if (existing)
        for (const QString &r : existing->roles)
            if (!roles.contains(r))
                roles << r;
    for (const QString &r : roles) {
        auto *item = new QListWidgetItem(r, m_roles);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(existing && existing->roles.contains(r) ? Qt::Checked : Qt::Unchecked);
    }
    form->addRow(QStringLiteral("角色(&R)："), m_roles);
    m_otherRole = new QLineEdit(this);
    m_otherRole->setObjectName(QStringLiteral("TxtOtherRole"));
    m_otherRole->setPlaceholderText(QStringLiteral("其他角色，与表格中签名位置的名称相同"));
    form->addRow(QStringLiteral("其他角色："), m_otherRole);
    m_unit = new QLineEdit(this);
    m_unit->setObjectName(QStringLiteral("TxtUnit"));
    if (existing)
        m_unit->setText(existing->unit);
    form->addRow(QStringLiteral("单位(&U)："), m_unit);

    m_pad = new SignaturePad(this);
    auto *padBox = new QVBoxLayout;
    padBox->addWidget(m_pad);
    m_shown = new QLabel(this);
    m_shown->setObjectName(QStringLiteral("LblPicture"));
    m_shown->setText(existing ? QStringLiteral("不改签名图片时留空。") : QStringLiteral("在上面手写签名，或从文件选择扫描的签名。"));
    padBox->addWidget(m_shown);
    auto *padButtons = new QHBoxLayout;
    auto *fromFile = new QPushButton(QStringLiteral("从文件(&F)…"), this);
    auto *clear = new QPushButton(QStringLiteral("清除(&L)"), this);
    padButtons->addWidget(fromFile);
    padButtons->addWidget(clear);
    padButtons->addStretch();
    padBox->addLayout(padButtons);
    form->addRow(QStringLiteral("签名图片："), padBox);
    // For an existing signer this does not delete the stored picture: with no picture chosen,
    // save() puts none into the change.
    connect(clear, &QPushButton::clicked, this, [this] {
        m_pad->clear();
        m_filePicture.clear();
        m_shown->setText(QString());
    });
    connect(m_pad, &SignaturePad::changed, this, [this] {
        // The signal also comes from clear(), and takePictureFile() clears the pad just after
        // setting m_filePicture. Without this test the chosen file would be dropped again.
        if (!m_pad->isBlank()) {
            m_filePicture.clear();
            m_shown->setText(QStringLiteral("使用手写的签名。"));
        }
    });
    connect(fromFile, &QPushButton::clicked, this, [this] {
        const QString path = prompter().openFileName(QStringLiteral("选择签名图片"),
                                                     QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp)"), QString());
        if (!path.isEmpty())
            takePictureFile(path);
    });

    // m_password is created for an existing signer only; save() may touch it only after the branch
    // for a new one has returned.
    if (existing) {
        m_password = passwordField(this, QStringLiteral("TxtPassword"));
        form->addRow(QStringLiteral("签名密码(&P)："), m_password);
        m_newPassword = passwordField(this, QStringLiteral("TxtNewPassword"));
        m_newPassword->setPlaceholderText(QStringLiteral("不改密码时留空"));
        form->addRow(QStringLiteral("新密码："), m_newPassword);
    } else {
        m_newPassword = passwordField(this, QStringLiteral("TxtNewPassword"));
        m_newPassword->setPlaceholderText(QStringLiteral("至少 6 个字符，只有签名人自己知道"));
        form->addRow(QStringLiteral("签名密码(&P)："), m_newPassword);
    }
    m_confirm = passwordField(this, QStringLiteral("TxtConfirm"));
    form->addRow(QStringLiteral("再输一次："), m_confirm);
    if (existing)
        m_name->setText(existing->name);

    auto *buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // The dialog closes only when saving worked; after an error the form stays open with what
        // was entered.
        if (save())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// Replaces a drawn signature by one from a file. A file that gives no picture is reported, and the
// drawing or the earlier choice stays.
void TFrmSignerEdit::takePictureFile(const QString &path)
{
    const QByteArray png = signerpicture::fromImage(QImage(path));
    if (png.isEmpty()) {
        prompter().information(QStringLiteral("这个文件不是图片，或图片上没有签名：\n") + path);
        return;
    }
    m_filePicture = png;
    m_pad->clear();
    const QImage shown = signerpicture::preview(png);
    // Fits the preview into 240 x 60 with its proportions kept, so 600 x 100 shows as 240 x 40.
    // The picture to be stored is not scaled here.
    m_shown->setPixmap(QPixmap::fromImage(shown.scaled(QSize(240, 60), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// Joins the checked roles, in list order, with the typed ones. Commas, "、" and spaces separate
// typed roles, and repeated ones are dropped: A checked and "A, B、C" typed give A, B, C.
QStringList TFrmSignerEdit::chosenRoles() const
{
    QStringList roles;
    for (int i = 0; i < m_roles->count(); ++i)
        if (m_roles->item(i)->checkState() == Qt::Checked)
            roles << m_roles->item(i)->text();
    for (const QString &r : m_otherRole->text().split(QRegularExpression(QStringLiteral("[,，、\\s]+")), Qt::SkipEmptyParts))
        if (!roles.contains(r))
            roles << r;
    return roles;
}

// Stores the form and returns whether that worked. Failed input checks are thrown as Error, so
// they reach the user through the same message as errors of that type from the store.
bool TFrmSignerEdit::save()
{
    // A drawing goes before a file. The picture may be empty here, which is an error for a new
    // signer and means no change for an existing one.
    const QByteArray picture = !m_pad->isBlank() ? signerpicture::fromImage(m_pad->picture()) : m_filePicture;
    SecretBytes fresh(m_newPassword->text().toUtf8());
    SecretBytes confirm(m_confirm->text().toUtf8());
    try {
        SignerStore store(m_project.connection());
        if (!m_existing) {
            if (picture.isEmpty())
                throw Error(QStringLiteral("请手写签名，或从文件选择签名图片。"));
            if (fresh.bytes() != confirm.bytes())
                throw Error(QStringLiteral("两次输入的密码不一样。"));
            store.add({0, m_name->text(), chosenRoles(), m_unit->text()}, picture, fresh.bytes());
            return true;
        }
        SecretBytes password(m_password->text().toUtf8());
        // Collects just what differs. Fields left unset, among them the picture and the new
        // password when their inputs are empty, are not part of the change.
        SignerStore::Change change;
        if (chosenRoles() != m_existing->roles)
            change.roles = chosenRoles();
        if (m_unit->text().trimmed() != m_existing->unit)
            change.unit = m_unit->text();
        if (!picture.isEmpty())
            change.png = picture;
        // The repeated password is compared only when a new one was typed.
        if (!fresh.isEmpty()) {
            if (fresh.bytes() != confirm.bytes())
                throw Error(QStringLiteral("两次输入的新密码不一样。"));
            change.newPassword = fresh.bytes();
        }
        // Called even when nothing differs, with the signer's current password each time.
        store.change(m_existing->name, password.bytes(), change);
        return true;
    } catch (const Error &e) {
        prompter().error(e.message(), QStringLiteral("提示"));
        return false;
    }
}

// ---------------------------------------------------------------------------
// The list

TFrmSigners::TFrmSigners(ProjectFile &project, QWidget *parent) : QDialog(parent), m_project(project)
{
    setObjectName(QStringLiteral("TFrmSigners"));
    setWindowTitle(QStringLiteral("签名人"));
    resize(560, 360);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("cxTreeSigners"));
    m_list->setHeaderLabels({QStringLiteral("姓名"), QStringLiteral("角色"), QStringLiteral("单位")});
    m_list->setRootIsDecorated(false);
    m_list->header()->setStretchLastSection(true);
    m_list->setColumnWidth(0, 100);
    m_list->setColumnWidth(1, 240);
    auto *add = new QPushButton(QStringLiteral("添加(&A)…"), this);
    auto *change = new QPushButton(QStringLiteral("修改(&E)…"), this);
    auto *remove = new QPushButton(QStringLiteral("删除(&D)"), this);
    auto *close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    connect(add, &QPushButton::clicked, this, &TFrmSigners::addSigner);
    connect(change, &QPushButton::clicked, this, &TFrmSigners::changeSigner);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &TFrmSigners::changeSigner);
    connect(remove, &QPushButton::clicked, this, &TFrmSigners::removeSigner);
    // Closing has nothing to save, since every addition, change and removal is stored when it is
    // made.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {add, change, remove})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *note = new QLabel(QStringLiteral("每位签名人的签名图片用他自己的密码加密保存在工程文件中；"
                                           "添加、修改和删除都要这位签名人的密码。"),
                            this);
    note->setWordWrap(true);
    auto *top = new QHBoxLayout;
    top->addWidget(m_list, 1);
    top->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(note);
    reload();
}

void TFrmSigners::run(ProjectFile &project, QWidget *parent)
{
    TFrmSigners dialog(project, parent);
    dialog.exec();
}

// Reads the signers again and selects the first, so that the buttons have a current signer unless
// the list is empty.
void TFrmSigners::reload()
{
    m_list->clear();
    for (const Signer &s : SignerStore(m_project.connection()).signers())
        new QTreeWidgetItem(m_list, {s.name, s.roles.join(QStringLiteral("、")), s.unit});
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
}

// Returns an empty string without a current row. The name in column 0 is what the store is asked
// by.
QString TFrmSigners::currentName() const
{
    return m_list->currentItem() ? m_list->currentItem()->text(0) : QString();
}

void TFrmSigners::addSigner()
{
    TFrmSignerEdit edit(m_project, nullptr, this);
    if (edit.exec() == QDialog::Accepted)
        reload();
}

// Reads the signer from the store again, so the form starts from the stored data and not from the
// joined text in the cells. Without a match nothing opens.
void TFrmSigners::changeSigner()
{
    const std::optional<Signer> s = SignerStore(m_project.connection()).signer(currentName());
    if (!s)
        return;
    // The form gets a pointer into s, which lives until the form is gone.
    TFrmSignerEdit edit(m_project, &*s, this);
    if (edit.exec() == QDialog::Accepted)
        reload();
}

// Asks for confirmation, then for the signer's password, and removes after both. Cancelling either
// one changes nothing, and an Error from the store is shown with the list left as it is.
void TFrmSigners::removeSigner()
{
    const QString name = currentName();
    if (name.isEmpty())
        return;
    if (!prompter().question(QStringLiteral("删除签名人“%1”？").arg(name)))
        return;
    QByteArray typed;
    if (!askSignerPassword(this, name, typed))
        return;
    SecretBytes password(std::move(typed));
    try {
        SignerStore(m_project.connection()).remove(name, password.bytes());
    } catch (const Error &e) {
        prompter().error(e.message(), QStringLiteral("提示"));
        return;
    }
    reload();
}

} // namespace cf
