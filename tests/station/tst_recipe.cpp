// The production recipe: its text read and written, and checked against its files as a station
// checks it before it touches a port.
#include "FirmwareFileWriter.h"
#include "ModuleFirmware.h"
#include "core/files/ConfigFile.h"
#include "core/station/Recipe.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

// Registers the enum so it can be a column type in the load test's data table.
Q_DECLARE_METATYPE(LoadedRecipe::Problem)

namespace {

// Gives an empty array when the file cannot be opened, so a missing file compares as no bytes.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when the file opens and every byte is written; a short write counts as a failure.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The instruction words are only there to give the writer content. A nonzero checksumError is
// passed to the writer; the stamp test uses 1 to get a firmware file that stamping refuses.
QByteArray firmwareBytes(int checksumError = 0)
{
    FirmwareFileWriter writer;
    writer.instructions = {0x040200, 0x000000, 0x123456, 0x00ABCD};
    writer.checksumError = checksumError;
    return writer.bytes();
}

// The factory image built into a configuration file and encoded. These are the bytes the good
// recipe's configuration file holds, so the load test can compare the loaded hash and image
// against them.
QByteArray configBytes()
{
    return ConfigFile::encode(ConfigFile::build(ModuleFirmware::factoryImage()));
}

// A recipe's text with one field of the good one replaced (or removed, for an undefined value).
QByteArray withField(const QString &key, const QJsonValue &value)
{
    // The base recipe has a name and a configuration file with a well-formed hash, but no firmware
    // file. It parses without error, so each row fails only through the one field it changes.
    Recipe recipe;
    recipe.name = QStringLiteral("Linie 1");
    recipe.configPath = QStringLiteral("unit.VMC");
    recipe.configSha256 = QByteArray(64, 'a');
    // Going through recipeText gives the object every field the writer emits, and insert or remove
    // then changes just one key.
    QJsonObject object = QJsonDocument::fromJson(recipeText(recipe)).object();
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return QJsonDocument(object).toJson();
}

} // namespace

class TestRecipe : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void text_readsBackWhatWasWritten();
    void badText_isRefusedWithItsReason_data();
    void badText_isRefusedWithItsReason();
    void load_checksTheFilesBeforeAnyPort_data();
    void load_checksTheFilesBeforeAnyPort();
    void stamp_refusesAFileTheWindowsRefuse();

private:
    // Resolves a name inside this test's temporary folder.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // A recipe in a folder of its own with its two files, stamped as velka-cli recipe does.
    QString goodRecipe();

    // Replaced by init before each test and each data row, so every row starts in an empty folder.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestRecipe::init()
{
    // An invalid directory fails the test here, before any file is written.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString TestRecipe::goodRecipe()
{
    // Returns an empty string if any write or the stamp fails; callers check for that. The recipe
    // is given absolute paths and no hashes, and stamping must supply the hashes the load test
    // later checks.
    QDir(m_dir->path()).mkpath(QStringLiteral("line/files"));
    if (!writeBytes(path("line/files/update.qvx"), firmwareBytes()) || !writeBytes(path("line/files/unit.VMC"), configBytes()))
        return {};
    Recipe recipe;
    recipe.name = QStringLiteral("Linie 1");
    recipe.firmwarePath = path("line/files/update.qvx");
    recipe.configPath = path("line/files/unit.VMC");
    QString error;
    // The same path is passed to stamping and then written, so the stamp is made for the recipe's
    // final location.
    const std::optional<Recipe> stamped = stampRecipe(recipe, path("line/LINE.recipe"), &error);
    if (!stamped || !writeBytes(path("line/LINE.recipe"), recipeText(*stamped)))
        return {};
    return path("line/LINE.recipe");
}

void TestRecipe::text_readsBackWhatWasWritten()
{
    // Every field is given a value other than its default, so a field that the writer drops or the
    // parser ignores makes the comparison of the whole struct fail.
    Recipe recipe;
    recipe.name = QStringLiteral("Prüfplatz Ü");
    recipe.firmwarePath = QStringLiteral("fw/update.qvx");
    // sha256Hex of any text gives 64 lower-case hex digits, the only form the parser accepts.
    recipe.firmwareSha256 = sha256Hex("firmware");
    recipe.configPath = QStringLiteral("unit.VMC");
    recipe.configSha256 = sha256Hex("configuration");
    recipe.skipSameFirmware = true;
    // Five readings between -90 and -40 dBm lie within the ranges 1..25 and -150..0 that the
    // bad-text rows enforce.
    recipe.radioCheck = Recipe::RadioCheck{5, -90, -40};
    recipe.normalTiming = true;
    recipe.firstReadAttempts = 1;
    recipe.retryFirmware = true;
    // 7500 ms lies inside the 0.5..600 s absence range and differs from the 5000 ms default.
    recipe.absenceMs = 7500;
    recipe.requireWorkOrder = true;
    const RecipeParse parse = parseRecipe(recipeText(recipe));
    QVERIFY2(parse.recipe, qPrintable(parse.error));
    QCOMPARE(*parse.recipe, recipe);

    // The defaults are what an absent field means.
    const RecipeParse minimal = parseRecipe(R"({"format": "velka-recipe", "formatVersion": 1, "name": "x",
        "configuration": {"file": "a.VMC", "sha256": ")" + QByteArray(64, '0') + R"("}})");
    QVERIFY2(minimal.recipe, qPrintable(minimal.error));
    // An absent field takes its default: 3 first reads and 5000 ms absence. Timing is not normal,
    // there is no radio check and there is no firmware file.
    QCOMPARE(minimal.recipe->firstReadAttempts, 3);
    QCOMPARE(minimal.recipe->absenceMs, 5000);
    QVERIFY(!minimal.recipe->normalTiming && !minimal.recipe->radioCheck && minimal.recipe->firmwarePath.isEmpty());
}

void TestRecipe::badText_isRefusedWithItsReason_data()
{
    // An empty expected error marks a row that must parse.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");
    const QJsonValue absent(QJsonValue::Undefined);
    // The expected text ends with ": ", so only this prefix is compared; Qt's own parse message
    // follows it.
    QTest::newRow("not JSON") << QByteArray("[Recipe]\nname=x\n") << "not a recipe (no JSON object: ";
    QTest::newRow("another format") << withField("format", "velka-plan") << "not a recipe (its format is not \"velka-recipe\")";
    QTest::newRow("newer version") << withField("formatVersion", 2)
                                   << "the recipe has format version 2; this program reads up to version 1";
    QTest::newRow("version missing") << withField("formatVersion", absent) << "formatVersion is missing";
    QTest::newRow("version not whole") << withField("formatVersion", 1.5) << "formatVersion must be a whole number";
    QTest::newRow("name missing") << withField("name", absent) << "name is missing";
    QTest::newRow("name blank") << withField("name", " ") << "a recipe needs a name";
    QTest::newRow("no file at all") << withField("configuration", absent)
                                    << "a recipe needs a firmware file, a configuration file or both";
    QTest::newRow("a file of the wrong kind") << withField("configuration", "unit.VMC") << "configuration must be an object";
    QTest::newRow("a file without its hash") << withField("configuration", QJsonObject{{"file", "unit.VMC"}})
                                             << "configuration.sha256 is missing";
    QTest::newRow("an upper-case hash")
        << withField("configuration", QJsonObject{{"file", "u.VMC"}, {"sha256", QString(64, 'A')}})
        << "configuration.sha256 must be 64 lower-case hex digits";
    // Unknown keys are refused, so a misspelt field is reported by name instead of being silently
    // ignored.
    QTest::newRow("a mistyped field") << withField("absenceSecond", 3) << "absenceSecond is not a field of a recipe";
    QTest::newRow("a flag as text") << withField("retryFirmware", "no") << "retryFirmware must be true or false";
    // The base recipe has no firmware file, so setting the retry flag alone makes the combination
    // invalid.
    QTest::newRow("retry without firmware") << withField("retryFirmware", true)
                                            << "skipping or retrying the firmware step needs a firmware file";
    QTest::newRow("unknown timing") << withField("timing", "slow") << "timing must be \"fast\" or \"normal\"";
    QTest::newRow("no read at all") << withField("firstReadAttempts", 0) << "firstReadAttempts must lie within 1..10";
    // The rows with an empty error are the inclusive edges of the ranges: 10 reads, 0.5 s and
    // equal radio limits all parse.
    QTest::newRow("most reads") << withField("firstReadAttempts", 10) << "";
    QTest::newRow("too many reads") << withField("firstReadAttempts", 11) << "firstReadAttempts must lie within 1..10";
    QTest::newRow("shortest absence") << withField("absenceSeconds", 0.5) << "";
    QTest::newRow("absence too short") << withField("absenceSeconds", 0.499)
                                       << "the absence time must lie within 0.5..600 s";
    QTest::newRow("absence too long") << withField("absenceSeconds", 600.001)
                                      << "the absence time must lie within 0.5..600 s";
    QTest::newRow("equal limits") << withField("radioCheck", QJsonObject{{"minDbm", -60}, {"maxDbm", -60}}) << "";
    QTest::newRow("limits crossed") << withField("radioCheck", QJsonObject{{"minDbm", -59}, {"maxDbm", -60}})
                                    << "the radio check's limits must lie within -150..0 dBm, the minimum not above the maximum";
    QTest::newRow("a limit missing") << withField("radioCheck", QJsonObject{{"minDbm", -60}}) << "radioCheck.maxDbm is missing";
    // A maximum of 1 dBm is above 0 and is reported as a range error on the field itself, not as
    // crossed limits.
    QTest::newRow("a positive limit") << withField("radioCheck", QJsonObject{{"minDbm", -60}, {"maxDbm", 1}})
                                      << "radioCheck.maxDbm must lie within -150..0";
    QTest::newRow("no reading") << withField("radioCheck", QJsonObject{{"minDbm", -60}, {"maxDbm", -1}, {"readings", 0}})
                                << "radioCheck.readings must lie within 1..25";
}

void TestRecipe::badText_isRefusedWithItsReason()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    const RecipeParse parse = parseRecipe(text);
    // Qt words the JSON syntax error itself.
    QCOMPARE(parse.error.left(error.endsWith(QLatin1String(": ")) ? error.size() : -1), error);
    // A recipe comes back exactly when no error is expected.
    QCOMPARE(parse.recipe.has_value(), error.isEmpty());
}

void TestRecipe::load_checksTheFilesBeforeAnyPort_data()
{
    QTest::addColumn<QString>("file");     // in the recipe's folder, replaced
    QTest::addColumn<QByteArray>("bytes"); // by these; removed when null
    QTest::addColumn<LoadedRecipe::Problem>("problem");
    QTest::addColumn<QString>("error"); // the error's end
    using P = LoadedRecipe::Problem;
    // An empty file name leaves the good recipe as stamped.
    QTest::newRow("as made") << "" << QByteArray() << P::None << "";
    QTest::newRow("firmware gone") << "files/update.qvx" << QByteArray() << P::FileMissing << "";
    // Changing one encoded value changes the file's bytes, and with them its hash, so the file no
    // longer matches the hash stamped in the recipe.
    QTest::newRow("configuration changed") << "files/unit.VMC" << QByteArray(configBytes()).replace("\r\n0\r\n", "\r\n1\r\n")
                                           << P::FileChanged << "the file changed since the recipe was made";
    QTest::newRow("recipe not a recipe") << "LINE.recipe" << QByteArray("{}") << P::Invalid
                                         << "not a recipe (its format is not \"velka-recipe\")";
    // One byte past 64 KiB. It is expected as Unreadable, not Invalid, so the file's size is
    // refused before its text is parsed.
    QTest::newRow("recipe too large") << "LINE.recipe" << QByteArray(64 * 1024 + 1, ' ') << P::Unreadable << "";
}

void TestRecipe::load_checksTheFilesBeforeAnyPort()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(LoadedRecipe::Problem, problem);
    QFETCH(QString, error);
    // Each row builds its own recipe and files in the fresh folder from init.
    const QString recipeFile = goodRecipe();
    QVERIFY(!recipeFile.isEmpty());
    if (!file.isEmpty()) {
        const QString target = path("line/" + file);
        // A null byte array removes the file; any other value overwrites it.
        QVERIFY(bytes.isNull() ? QFile::remove(target) : writeBytes(target, bytes));
    }
    // From another working folder: the paths are the recipe's folder's.
    const QString before = QDir::currentPath();
    // Running the load from the temporary folder means relative paths in the recipe can only
    // resolve against the recipe's own folder. The working folder is restored before any check, so
    // a failing row does not leave it changed.
    QDir::setCurrent(QDir::tempPath());
    const LoadedRecipe loaded = loadRecipe(recipeFile);
    QDir::setCurrent(before);
    // Only the end of the error is compared, so whatever precedes the reason does not matter.
    QVERIFY2(loaded.problem == problem && (error.isEmpty() || loaded.error.endsWith(error)), qPrintable(loaded.error));
    if (problem != LoadedRecipe::Problem::None)
        return;
    // The stored firmware path stays relative to the recipe's folder, while firmwareFile holds it
    // resolved under that folder.
    QCOMPARE(loaded.recipe.firmwarePath, QStringLiteral("files/update.qvx"));
    // The recipe's hash is that of its file's bytes exactly as written to disk.
    QCOMPARE(loaded.recipeSha256, sha256Hex(readBytes(recipeFile)));
    QCOMPARE(loaded.recipe.configSha256, sha256Hex(configBytes()));
    QCOMPARE(loaded.config, ModuleFirmware::factoryImage());
    QVERIFY(loaded.firmware);
    QCOMPARE(loaded.firmwareFile, path("line/files/update.qvx"));
}

void TestRecipe::stamp_refusesAFileTheWindowsRefuse()
{
    // The checksum error makes this firmware file unacceptable. The configuration is cut to its
    // first 300 bytes, so it is not a whole configuration file.
    QVERIFY(writeBytes(path("bad.qvx"), firmwareBytes(1)));
    QVERIFY(writeBytes(path("short.VMC"), configBytes().left(300)));
    Recipe recipe;
    recipe.name = QStringLiteral("x");
    recipe.firmwarePath = path("bad.qvx");
    QString error;
    // The firmware refusal is matched by its prefix only; the configuration refusal below is
    // matched in full, with the file's path.
    QVERIFY(!stampRecipe(recipe, path("a.recipe"), &error));
    QVERIFY2(error.startsWith(QStringLiteral("Kein Update möglich: ")), qPrintable(error));

    // Clearing the firmware path leaves only the configuration file to check. The same error
    // string is reused and is expected to be overwritten.
    recipe.firmwarePath.clear();
    recipe.configPath = path("short.VMC");
    QVERIFY(!stampRecipe(recipe, path("a.recipe"), &error));
    QCOMPARE(error, QStringLiteral("keine gültige Konfigurationsdatei: ") + path("short.VMC"));
}

QTEST_GUILESS_MAIN(TestRecipe)
#include "tst_recipe.moc"
