// The build's layers, read from the sources themselves: the core includes nothing outside
// itself, the documents only the core, velka-cli nothing of the windows, and no two folders
// include each other, directly or around a circle.
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

using Graph = QHash<QString, QSet<QString>>; // folder -> folders it includes

// One quoted include found in the sources: the file that holds it, that file's folder, and the
// path between the quotes as written.
struct Include
{
    QString file;   // "core/link/Frames.cpp"
    QString folder; // "core/link"
    QString target; // "core/config/ConfigImage.h"
};

QList<Include> includes(const QString &root)
{
    // Only quoted includes match, so angle-bracket includes of Qt or the system never count
    // against a layer; the multiline option lets ^ match at each line start, and the optional
    // spaces admit indented lines and "# include".
    static const QRegularExpression line(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""),
                                         QRegularExpression::MultilineOption);
    QList<Include> found;
    // Walks every .h and .cpp file below root, subfolders included; a file that cannot be opened
    // is skipped rather than failing the test.
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Paths relative to root give folder names such as "core/link", and section(…, 0, -2)
        // drops the file name from them.
        const QString relative = QDir(root).relativeFilePath(path);
        const QString text = QString::fromUtf8(file.readAll());
        for (const QRegularExpressionMatch &match : line.globalMatch(text))
            found << Include{relative, relative.section(QLatin1Char('/'), 0, -2), match.captured(1)};
    }
    return found;
}

// "core/link/Frames.h" -> "core/link"; a file of the same folder ("Frames.h") names none.
QString folderOf(const QString &target)
{
    // A target with no slash always yields an empty folder, which both tests treat as always
    // allowed and as no edge.
    return target.contains(QLatin1Char('/')) ? target.section(QLatin1Char('/'), 0, -2) : QString();
}

// "core/link" lies within "core"; "corex" does not.
bool within(const QString &folder, const QString &layer)
{
    return folder == layer || folder.startsWith(layer + QLatin1Char('/'));
}

// Turns a printed circle back into its set of folders, so circles over the same folders compare
// equal from any starting folder: "a -> b -> a" and "b -> a -> b" both give {a, b}.
QSet<QString> foldersOf(const QString &circle)
{
    const QStringList folders = circle.split(QStringLiteral(" -> "));
    return QSet<QString>(folders.begin(), folders.end());
}

// A circle through `folder`, as "a -> b -> a", or empty.
QString circle(const Graph &graph, const QString &folder, QStringList &path, QSet<QString> &done)
{
    // Meeting a folder already on the current path closes a circle: the path from its first visit
    // plus the folder again, e.g. path [a, b] and folder a give "a -> b -> a".
    if (path.contains(folder))
        return (path.mid(path.indexOf(folder)) << folder).join(QStringLiteral(" -> "));
    // A folder in done was fully searched without finding a circle, so no circle runs through it;
    // each folder is searched at most once over all starting points.
    if (done.contains(folder))
        return {};
    // Depth-first: the folder stays on the path while everything it includes is searched.
    path << folder;
    for (const QString &next : graph.value(folder)) {
        const QString found = circle(graph, next, path, done);
        if (!found.isEmpty())
            return found;
    }
    // Only after every included folder came back empty is this one taken off the path and marked
    // done; marking it earlier would hide circles that pass through it again.
    path.removeLast();
    done.insert(folder);
    return {};
}

// Starts a search from each folder that includes something, sharing done; which circle comes back
// depends on QHash order, which is why the test compares folder sets.
QString firstCircle(const Graph &graph)
{
    QSet<QString> done;
    for (auto it = graph.begin(); it != graph.end(); ++it) {
        // Each start gets a fresh path, while done carries over between starts.
        QStringList path;
        const QString found = circle(graph, it.key(), path, done);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

} // namespace

class TestLayers : public QObject
{
    Q_OBJECT
private slots:
    void layer_includesOnlyWhatItBuildsOn_data();
    void layer_includesOnlyWhatItBuildsOn();
    void folders_includeEachOtherInOneDirectionOnly_data();
    void folders_includeEachOtherInOneDirectionOnly();
};

// Each row names a layer and the layers its files may include, itself always among them; ui may
// not include journal or station, and cli nothing of ui.
void TestLayers::layer_includesOnlyWhatItBuildsOn_data()
{
    QTest::addColumn<QString>("layer");
    QTest::addColumn<QStringList>("allowed"); // the layers it may include
    QTest::newRow("core") << "core" << QStringList{"core"};
    QTest::newRow("documents") << "documents" << QStringList{"core", "documents"};
    QTest::newRow("journal") << "journal" << QStringList{"core", "journal"};
    QTest::newRow("cli") << "cli" << QStringList{"core", "documents", "journal", "cli"};
    QTest::newRow("ui") << "ui" << QStringList{"core", "documents", "ui"};
    QTest::newRow("station") << "station" << QStringList{"core", "documents", "journal", "ui", "station"};
}

void TestLayers::layer_includesOnlyWhatItBuildsOn()
{
    QFETCH(QString, layer);
    QFETCH(QStringList, allowed);
    const QList<Include> found = includes(QStringLiteral(VELKA_SOURCE_DIR "/src"));
    // A wrong root would find no includes and pass every check, so a plain count guards it.
    QVERIFY(found.size() > 100);
    for (const Include &include : found) {
        // Only files inside the layer under test are checked; the others belong to other rows.
        if (!within(include.folder, layer))
            continue;
        const QString folder = folderOf(include.target);
        // A target inside an allowed layer passes, e.g. "documents/x/A.cpp" including
        // "core/link/Frames.h"; including "ui/main/TFVelka.h" from there fails and names both
        // files.
        const bool ok = folder.isEmpty()
            || std::any_of(allowed.begin(), allowed.end(), [&](const QString &a) { return within(folder, a); });
        QVERIFY2(ok, qPrintable(include.file + QStringLiteral(" includes ") + include.target));
    }
}

// The row with no edges checks the real sources; the others test the circle search itself, the
// chain (a>b, b>c, a>c) showing that two paths to one folder are no circle.
void TestLayers::folders_includeEachOtherInOneDirectionOnly_data()
{
    QTest::addColumn<QStringList>("edges"); // "a>b": a includes b; empty: the sources
    QTest::addColumn<QString>("circle");
    QTest::newRow("the sources") << QStringList() << QString();
    // The check itself, on graphs made up for it.
    QTest::newRow("two folders") << QStringList{"a>b", "b>a"} << "a -> b -> a";
    QTest::newRow("three folders") << QStringList{"a>b", "b>c", "c>a"} << "a -> b -> c -> a";
    QTest::newRow("a chain") << QStringList{"a>b", "b>c", "a>c"} << QString();
}

void TestLayers::folders_includeEachOtherInOneDirectionOnly()
{
    QFETCH(QStringList, edges);
    QFETCH(QString, circle);
    Graph graph;
    if (edges.isEmpty()) {
        // Edges join folders, not layers; an include within its own folder is left out, or every
        // folder would be a circle of one.
        for (const Include &include : includes(QStringLiteral(VELKA_SOURCE_DIR "/src"))) {
            const QString folder = folderOf(include.target);
            if (!folder.isEmpty() && folder != include.folder)
                graph[include.folder].insert(folder);
        }
        // A known edge must be present, proving the graph was built from real includes.
        QVERIFY(graph.value(QStringLiteral("core/workflow")).contains(QStringLiteral("core/link")));
    } else {
        for (const QString &edge : edges)
            graph[edge.section(QLatin1Char('>'), 0, 0)].insert(edge.section(QLatin1Char('>'), 1));
    }
    const QString found = firstCircle(graph);
    // A made-up circle may be found from any of its folders.
    if (!circle.isEmpty())
        QCOMPARE(foldersOf(found), foldersOf(circle));
    else
        QVERIFY2(found.isEmpty(), qPrintable(found));
}

QTEST_GUILESS_MAIN(TestLayers)
#include "tst_layers.moc"
