#pragma once

#include "core/plan/PlanChecks.h"

#include <QDialog>

class QLabel;
class QTableWidget;

// The findings of the checks across the stations: weight, station, setting and text. It stays
// open beside the main window and follows the plan as it is edited; a double click on a
// finding asks for its station and field.
class PlanFindingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PlanFindingsDialog(QWidget *parent);

    void showFindings(const QList<PlanFinding> &findings);
    const QList<PlanFinding> &findings() const { return m_findings; }

signals:
    // `role` -1: the installation as a whole; `word` -1: no field.
    void findingChosen(int role, int word);

private:
    QTableWidget *m_table = nullptr;
    QLabel *m_none = nullptr;
    QList<PlanFinding> m_findings;
};
