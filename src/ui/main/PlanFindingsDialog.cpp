/*
 * Shows plan check findings in a read-only table with one row each, or a label in its place when
 * the list is empty. showFindings keeps a copy of the list so that a double-clicked row maps back
 * to its finding's role and word, which findingChosen emits. The Close button only closes the
 * dialog, so the same instance can be shown and refilled again.
 */
#include "ui/main/PlanFindingsDialog.h"

#include "ui/main/MainWindowTexts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

PlanFindingsDialog::PlanFindingsDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FAnlagePruefung"));
    setWindowTitle(MainTexts::FindingsTitle);
    auto *layout = new QVBoxLayout(this);
    m_none = new QLabel(MainTexts::NoFindings, this);
    m_none->setObjectName(QStringLiteral("LKeineBefunde"));
    layout->addWidget(m_none);
    // The column count follows FindingsColumns, while showFindings fills four cells per row:
    // weight, station, setting and text.
    m_table = new QTableWidget(0, int(MainTexts::FindingsColumns.size()), this);
    m_table->setObjectName(QStringLiteral("Befunde"));
    m_table->setHorizontalHeaderLabels(MainTexts::FindingsColumns);
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_table);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        // Rows are checked against the kept list, so a double click maps only to a finding that
        // showFindings stored.
        if (row >= 0 && row < m_findings.size())
            emit findingChosen(m_findings[row].role, m_findings[row].word);
    });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *close = new QPushButton(MainTexts::CompareClose, this);
    close->setObjectName(QStringLiteral("ButSchliessen"));
    // Not auto-default, so Enter in the dialog does not close it.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    resize(640, 320);
}

void PlanFindingsDialog::showFindings(const QList<PlanFinding> &findings)
{
    m_findings = findings;
    m_none->setVisible(findings.isEmpty());
    m_table->setVisible(!findings.isEmpty());
    // setRowCount drops rows beyond the new count; setItem replaces each cell's item and the table
    // owns it.
    m_table->setRowCount(int(findings.size()));
    for (int row = 0; row < int(findings.size()); ++row) {
        const PlanFinding &f = findings[row];
        const QString cells[] = {weightText(f.weight), findingStation(f.role), findingSetting(f.word), f.text};
        for (int column = 0; column < 4; ++column) {
            auto *item = new QTableWidgetItem(cells[column]);
            // Only the weight cell of an error is red.
            if (f.weight == FindingWeight::Error && column == 0)
                item->setForeground(QColor(255, 0, 0));
            m_table->setItem(row, column, item);
        }
    }
    // Columns are fitted to their text first, then the last one stretches over the rest of the
    // width.
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setStretchLastSection(true);
}
