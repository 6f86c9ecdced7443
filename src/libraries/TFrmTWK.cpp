#include "libraries/TFrmTWK.h"

#include "libraries/ReferenceView.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTreeView>

namespace cf {

TFrmTWK::TFrmTWK(int mode, QWidget *parent, const QString &path)
    : QDialog(parent)
    , m_mode(mode)
{
    setObjectName(QStringLiteral("FrmTWK"));
    setWindowTitle(clauses::UnknownModeCaption);
    setAttribute(Qt::WA_DeleteOnClose, false);
    QFont f(referenceview::WindowFont);
    f.setPixelSize(12);
    setFont(f);
    resize(762, 583);

    cxSplitter1 = new QSplitter(Qt::Horizontal, this);
    cxSplitter1->setObjectName(QStringLiteral("cxSplitter1"));
    cxSplitter1->setChildrenCollapsible(false);
    cxDBTreeIndex = new QTreeView(cxSplitter1);
    cxDBTreeIndex->setObjectName(QStringLiteral("cxDBTreeIndex"));
    referenceview::setUp(*cxDBTreeIndex, m_model);
    MemoTW = new QPlainTextEdit(cxSplitter1);
    MemoTW->setObjectName(QStringLiteral("MemoTW"));
    cxSplitter1->addWidget(cxDBTreeIndex);
    cxSplitter1->addWidget(MemoTW);
    cxSplitter1->setStretchFactor(1, 1);
    cxSplitter1->setSizes({257, 762 - 257});
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cxSplitter1);

    connect(cxDBTreeIndex, &QTreeView::clicked, this, [this] { showClause(); });

    // FormCreate: the library is opened with the window.
    m_library.open(path.isEmpty() ? ReferenceLibrary::clauseLibraryPath() : path);
}

TFrmTWK::~TFrmTWK() = default;

void TFrmTWK::FormShow()
{
    const clauses::Mode *mode = clauses::mode(m_mode);
    if (!mode)
        return; // another mode loads nothing and keeps the form's name
    setWindowTitle(mode->caption);
    referenceview::fill(m_model, clauses::titles(m_library, *mode), true);
}

void TFrmTWK::showClause()
{
    const clauses::Mode *mode = clauses::mode(m_mode);
    const qint64 id = referenceview::focusedId(*cxDBTreeIndex);
    if (!mode || id < 0)
        return;
    MemoTW->clear();
    referenceview::showText(*MemoTW, clauses::text(m_library, *mode, id));
}

void TFrmTWK::execMode(int mode, QWidget *parent)
{
    // Every opening reads the library afresh; a failure ends it before anything shows.
    TFrmTWK window(mode, parent);
    window.FormShow();
    window.exec();
}

} // namespace cf
