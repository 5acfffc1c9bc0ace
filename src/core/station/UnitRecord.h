#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

// The steps of a unit, in the order a unit takes them.
enum class UnitStep { Identify, Firmware, Configuration, RadioCheck, Restart };

// How a unit attempt ended. Running: its record was begun and not completed yet.
enum class UnitOutcome { Running, Pass, Fail, Error, Aborted };

enum class StepOutcome { Pass, Fail, Skip, Error };

// The names the journal and its exports use: "identify", "firmware", "configuration",
// "radio_check", "restart"; "PASS", "FAIL", "ERROR", "ABORTED" ("RUNNING"); "PASS", "FAIL",
// "SKIP", "ERROR".
QString unitStepName(UnitStep step);
std::optional<UnitStep> unitStepNamed(const QString &name);
QString unitOutcomeName(UnitOutcome outcome);
std::optional<UnitOutcome> unitOutcomeNamed(const QString &name);
QString stepOutcomeName(StepOutcome outcome);
std::optional<StepOutcome> stepOutcomeNamed(const QString &name);

// One step of a unit as it ran; times are UTC milliseconds since the Unix epoch.
struct StepRecord
{
    UnitStep step = UnitStep::Identify;
    StepOutcome outcome = StepOutcome::Pass;
    qint64 startMs = 0;
    qint64 endMs = 0;
    friend bool operator==(const StepRecord &, const StepRecord &) = default;
};

// The radio check: the RSSI readings in dBm, their median and the recipe's limits (inclusive).
struct RadioCheckRecord
{
    QList<int> readingsDbm;
    int medianDbm = 0;
    int minDbm = 0;
    int maxDbm = 0;
    bool passed = false;
    friend bool operator==(const RadioCheckRecord &, const RadioCheckRecord &) = default;
};

// One attempt at one module in one slot: begun (outcome Running) when the unit starts,
// completed when it ends. Numbers a unit has not learnt yet are -1, texts empty.
struct UnitRecord
{
    QString attemptId; // a UUID without braces, unique across stations
    QString station;
    QString slot;
    QString port;
    QString adapterSerial; // the USB adapter's serial number; empty on a serial line
    qint64 moduleSerial = -1; // word 5; 0: the module has none; -1: not read yet
    QString dateCode;
    QString customer;
    int counterBefore = -1;
    int counterAfter = -1;
    QString firmwareBefore; // "01.28"
    QString firmwareAfter;
    QString recipeName;
    QByteArray recipeSha256; // lower-case hex, as the recipe stamps its files
    QByteArray firmwareSha256; // empty: the recipe has no firmware step
    QByteArray configSha256;
    int imageChecksum = -1; // word 255 of the image written
    QString operatorName;
    QString workOrder;
    qint64 startMs = 0;
    qint64 endMs = 0; // 0 while running
    UnitOutcome outcome = UnitOutcome::Running;
    std::optional<UnitStep> failedStep;
    QString reasonCode; // such as "no_answer", "verify_mismatch", "module_removed"
    QString reasonText;
    QList<StepRecord> steps;
    std::optional<RadioCheckRecord> radioCheck;
    bool rework = false; // the module's serial number had a PASS in the journal already

    friend bool operator==(const UnitRecord &, const UnitRecord &) = default;
};
Q_DECLARE_METATYPE(UnitRecord)
