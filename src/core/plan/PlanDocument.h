#pragma once

#include "core/plan/InstallationPlan.h"

#include <QObject>

class ConfigDocument;

// The installation plan the window edits. While a plan is open the configuration document
// shows its chosen station, whose role it keeps: every edit of the document lands in that
// station, and a shared setting edited there is given to every station. A whole image taken by
// the document (a file loaded, a module read, the defaults) replaces the station alone.
class PlanDocument : public QObject
{
    Q_OBJECT
public:
    explicit PlanDocument(ConfigDocument &document, QObject *parent = nullptr);

    bool isOpen() const { return m_open; }
    const InstallationPlan &plan() const { return m_plan; }
    int chosenRole() const { return m_open ? m_chosen : -1; }
    // Where the plan was read from or last saved; empty for a new one.
    QString filePath() const { return m_path; }
    bool isModified() const { return m_modified; }
    // Counts the plans opened and closed: an exchange that began with one plan can tell, when
    // its answer comes, whether that plan is still the one open.
    quint64 opening() const { return m_opening; }

    // `plan` becomes the one edited, its master (or first station) chosen.
    void open(const InstallationPlan &plan, const QString &path);
    // A new plan whose one station is the configuration shown, under its role; false when
    // that configuration names no role.
    bool openFromConfiguration(const QString &name);
    // The document keeps showing the station chosen last, as a configuration of its own.
    void close();
    void choose(int role);
    // A station of `role` made of the configuration shown, with the plan's shared settings and
    // a free radio address if it has none; it becomes the chosen one. False when `role` is taken.
    bool addStation(int role);
    // False for the last station.
    bool removeStation(int role);
    // The chosen station back to the defaults, with the plan's shared settings.
    void resetChosenStation();
    void setName(const QString &name);
    // The plan was saved to `path` as it is now.
    void markSaved(const QString &path);

signals:
    // Stations, the choice, name, path or the unsaved state changed.
    void changed();
    // Shared settings edited in one station went to all; `text` says which, for the log.
    void sharedSettingsSpread(const QString &text);

private:
    void followDocument();
    void show(int role);
    void spread(const QList<int> &words, const ConfigWords &image);
    void setModified();

    ConfigDocument &m_document;
    InstallationPlan m_plan;
    bool m_open = false;
    quint64 m_opening = 0;
    int m_chosen = -1;
    QString m_path;
    bool m_modified = false;
    bool m_showing = false; // the document is taking a station of the plan
};
