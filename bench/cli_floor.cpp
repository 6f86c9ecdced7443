// What `chengfeng-cli tree` costs when the process links only what the reading
// commands need (QtCore, SQLCipher and the base, data and tree code): the same
// opening, load and output, without the widget, office and other libraries.
// cli_floor PROJECT.GZL [SETTINGS.ini]
#include "../tools/cli/Cli.h"
#include "data/Passwords.h"
#include "data/ProjectFile.h"
#include "project/NodeTree.h"

#include <QCoreApplication>

#include <cstdio>

using namespace cf;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    try {
        if (argc > 2)
            Passwords::loadSettings(QString::fromLocal8Bit(argv[2]));
        ProjectFile project;
        project.open(QString::fromLocal8Bit(argv[1]), ProjectFile::Access::Read);
        project.maxId();
        NodeTree tree;
        project.readTreeText([&](const NodeRowText &row) { tree.add(row); });
        tree.finish();
        cli::RowWriter out;
        for (const TreeNode *n : tree.displayOrder()) {
            out.number(n->level);
            for (const QString *cell : {&n->id, &n->pid, &n->sid, &n->tid, &n->mbid, &n->code, &n->name})
                out.field(*cell);
            out.endRow();
        }
    } catch (const Error &e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
