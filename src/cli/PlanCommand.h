#pragma once

#include <QString>
#include <QStringList>

// velka-cli plan check PLAN.VMA [--json]
// velka-cli plan from A.VMC B.VMC ... -o PLAN.VMA [--name NAME] [--comment TEXT] [--json]
struct PlanArguments
{
    enum class Action { Check, From };

    Action action = Action::Check;
    QStringList files; // check: the plan; from: the configuration files
    QString output;    // from: the plan to write
    QString name;      // from: the plan's name (default: the output's base name)
    QString comment;
    bool json = false;
    bool help = false;
    QString error; // a usage error; empty when the arguments are good
};

PlanArguments parsePlanArguments(const QStringList &argumentsAfterTheWordPlan);

// The exit code: 0 no error found (notes may be), 5 an error found (from: the plan is written
// all the same), 2 usage, 3 a file unreadable or refused, two files of one role, or the plan not
// saved.
int runPlanCommand(const QStringList &argumentsAfterTheWordPlan);
