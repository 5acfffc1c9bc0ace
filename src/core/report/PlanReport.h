#pragma once

#include "core/plan/InstallationPlan.h"

#include <QDate>
#include <QString>

// The report of a whole installation: a first page with the plan's name and comment, the shared
// settings, the stations present and the findings of the checks; then one page per station as
// the configuration report shows a single module.
QString planReportHtml(const InstallationPlan &plan, const QString &fileName, const QDate &date);
