#include "core/plan/PlanDocument.h"

#include "core/outputs/DigTab.h"
#include "core/plan/PlanChecks.h"
#include "core/plan/PlanTexts.h"
#include "core/workflow/ConfigDocument.h"

#include <QScopedValueRollback>

PlanDocument::PlanDocument(ConfigDocument &document, QObject *parent)
    : QObject(parent)
    , m_document(document)
{
    connect(&m_document, &ConfigDocument::configChanged, this, &PlanDocument::followDocument);
    connect(&m_document, &ConfigDocument::outputsChanged, this, &PlanDocument::followDocument);
}

void PlanDocument::open(const InstallationPlan &plan, const QString &path)
{
    // A plan without a station has nothing to show; a file never gives one.
    if (plan.count() == 0)
        return;
    m_plan = plan;
    m_open = true;
    ++m_opening;
    m_path = path;
    m_modified = false;
    show(m_plan.referenceRole());
    emit changed();
}

bool PlanDocument::openFromConfiguration(const QString &name)
{
    const std::optional<int> role = roleOfImage(m_document.configImage());
    if (!role)
        return false;
    InstallationPlan plan;
    plan.name = name;
    plan.stations[size_t(*role)] = m_document.configImage();
    open(plan, QString());
    m_modified = true;
    emit changed();
    return true;
}

void PlanDocument::close()
{
    m_open = false;
    ++m_opening;
    m_plan = {};
    m_chosen = -1;
    m_path.clear();
    m_modified = false;
    m_document.fixRole(-1);
    emit changed();
}

void PlanDocument::show(int role)
{
    m_chosen = role;
    {
        const QScopedValueRollback showing(m_showing, true);
        m_document.fixRole(role);
        m_document.takeImage(m_plan.station(role));
    }
    // The station as the rules keep it; a file written by hand may have needed them, which is
    // no change of the user's.
    m_plan.station(role) = m_document.configImage();
}

void PlanDocument::choose(int role)
{
    if (!m_open || !m_plan.has(role) || role == m_chosen)
        return;
    show(role);
    emit changed();
}

bool PlanDocument::addStation(int role)
{
    if (!m_open || role < 0 || role >= RoleCount || m_plan.has(role))
        return false;
    const ConfigWords before = m_plan.station(m_plan.referenceRole());
    const ConfigWords image = stationImageFor(m_plan, role, m_document.configImage());
    m_plan.stations[size_t(role)] = image;
    // A radio address given to the new station is one every station must know.
    spread(propagateShared(m_plan, role, before, image), image);
    show(role);
    setModified();
    return true;
}

bool PlanDocument::removeStation(int role)
{
    if (!m_open || !m_plan.has(role) || m_plan.count() <= 1)
        return false;
    m_plan.stations[size_t(role)].reset();
    // The other stations no longer wait for the one removed.
    if (role != MasterRole) {
        const int reference = m_plan.referenceRole();
        const ConfigWords before = m_plan.station(reference);
        ConfigWords after = before;
        after[size_t(addressWord(role))] = 0;
        m_plan.station(reference) = writableImage(after);
        spread(propagateShared(m_plan, reference, before, m_plan.station(reference)), m_plan.station(reference));
    }
    if (role == m_chosen)
        show(m_plan.referenceRole());
    else
        show(m_chosen);
    setModified();
    return true;
}

void PlanDocument::resetChosenStation()
{
    if (!m_open)
        return;
    ConfigWords defaults{};
    setDefaultWords(defaults);
    DigTable outputs{};
    setDefaultAssignment(outputs);
    writeOutputWords(outputs, defaults);
    m_document.takeImage(stationImageFor(m_plan, m_chosen, defaults));
}

void PlanDocument::setName(const QString &name)
{
    if (!m_open || name == m_plan.name)
        return;
    m_plan.name = name;
    setModified();
}

void PlanDocument::markSaved(const QString &path)
{
    m_path = path;
    m_modified = false;
    emit changed();
}

void PlanDocument::setModified()
{
    m_modified = true;
    emit changed();
}

void PlanDocument::spread(const QList<int> &words, const ConfigWords &image)
{
    if (words.isEmpty() || m_plan.count() < 2)
        return;
    QStringList settings;
    for (int word : words)
        settings << PlanTexts::SettingValue.arg(findingSetting(word), findingValue(word, image[size_t(word)]));
    emit sharedSettingsSpread(PlanTexts::SpreadToAll.arg(settings.join(QStringLiteral(", "))));
}

void PlanDocument::followDocument()
{
    if (!m_open || m_showing)
        return;
    const ConfigWords now = m_document.configImage();
    ConfigWords &station = m_plan.station(m_chosen);
    if (now == station)
        return;
    const ConfigWords before = station;
    station = now;
    // An edit of a shared setting is the installation's; a whole image taken in replaces only
    // the station, and what it does not share is for the checks to tell.
    if (!m_document.takingWholeImage())
        spread(propagateShared(m_plan, m_chosen, before, now), now);
    setModified();
}
