/*
 * Builds test fixtures: a simulated module sitting in its fixture on an open pseudo-terminal, and
 * a recipe folder holding an optional firmware file, a configuration file and a stamped recipe.
 * The recipe is read back with loadRecipe, as the program would load it. Any file that fails to
 * write yields an empty LoadedRecipe.
 */
#include "common/StationRecipe.h"

#include "FirmwareFileWriter.h"
#include "ModuleSimulator.h"
#include "ModuleFirmware.h"
#include "core/files/ConfigFile.h"

#include <QDir>
#include <QFile>

namespace {

// Fails on a short write as well as on a failed open.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

std::unique_ptr<ModuleSimulator> moduleInFixture(quint16 serial)
{
    auto sim = std::make_unique<ModuleSimulator>();
    SimModule module;
    module.setSerial(serial);
    sim->putIn(module);
    // A bootloader that counts faster than a real one: the updates of the tests take less time.
    sim->setCountdownInterval(150);
    if (!sim->open())
        qFatal("no pseudo-terminal");
    ModuleSimulator *s = sim.get();
    // With s as the context object, the connection ends when the simulator is destroyed. The
    // version changes only after a complete application was written.
    QObject::connect(s, &ModuleSimulator::bootloaderLeft, s, [s] {
        if (s->module().bootloader().applicationComplete())
            s->module().version = {0x01, 0x30};
    });
    return sim;
}

LoadedRecipe StationRecipe::write(const QString &folder) const
{
    const QDir dir(folder);
    Recipe recipe;
    recipe.name = QStringLiteral("Linie 1");
    recipe.absenceMs = RecipeLimits::MinAbsenceMs;
    recipe.radioCheck = radioCheck;
    recipe.requireWorkOrder = requireWorkOrder;
    if (firmware) {
        FirmwareFileWriter writer;
        writer.version = QStringLiteral("1.30");
        // 64 instructions per row, so 3 * 64 = 192 instructions.
        for (int i = 0; i < 3 * 64; ++i) // three rows: an update of a second or so
            writer.instructions << quint32(0x040000 + i);
        recipe.firmwarePath = dir.filePath(QStringLiteral("update.qvx"));
        if (!writeFile(recipe.firmwarePath, writer.bytes()))
            return {};
    }
    ConfigWords image = ModuleFirmware::factoryImage();
    image[30] = Channel;
    recipe.configPath = dir.filePath(QStringLiteral("unit.VMC"));
    const QString path = dir.filePath(QStringLiteral("line.recipe"));
    QString error;
    std::optional<Recipe> stamped;
    // Short-circuit order: the configuration file is written, then the recipe is stamped, then it
    // is written. The first failure stops the rest.
    if (!writeFile(recipe.configPath, ConfigFile::encode(ConfigFile::build(image)))
        || !(stamped = stampRecipe(recipe, path, &error)) || !writeFile(path, recipeText(*stamped)))
        return {};
    return loadRecipe(path);
}
