/*
 * Panel with one radio button and clickable caption for the master and for slaves 1 to 4, each
 * above its address field. Choosing a role edits the configuration image: the master sets
 * MasterBit and Station 0, a slave clears MasterBit and puts its number in Station. showRole
 * selects the button from the image, showPresence colours the address fields, and setRoleFixed
 * locks the choice while a plan is open.
 */
#include "ui/main/StationPanel.h"

#include "core/workflow/ConfigDocument.h"
#include "ui/common/ClickLabel.h"
#include "ui/common/PixelFont.h"
#include "ui/main/MainWindowTexts.h"
#include "ui/main/PanelParts.h"
#include "ui/main/WordField.h"

#include <QLabel>
#include <QRadioButton>

namespace {
// Kept with static lifetime because AddressFields holds pointers to these hints.
const QString HintSlaves[4] = {MainTexts::HintAdresseSlave.arg(1), MainTexts::HintAdresseSlave.arg(2),
                               MainTexts::HintAdresseSlave.arg(3), MainTexts::HintAdresseSlave.arg(4)};

// Fields sit 82 pixels apart, matching the buttons' x = 8 + i * 82: index 2 gives x 172.
const FieldRow AddressFields[] = {
    {"E_adresse0", Word::MasterAddress, FieldKind::Integer, 5, {8, 39, 60, 20}, &MainTexts::HintAdresse0},
    {"E_adresse1", Word::Slave1Address, FieldKind::Integer, 5, {90, 39, 60, 20}, &HintSlaves[0]},
    {"E_adresse2", Word::Slave2Address, FieldKind::Integer, 5, {172, 39, 60, 20}, &HintSlaves[1]},
    {"E_adresse3", Word::Slave3Address, FieldKind::Integer, 5, {254, 39, 60, 20}, &HintSlaves[2]},
    {"E_adresse4", Word::Slave4Address, FieldKind::Integer, 5, {336, 39, 60, 20}, &HintSlaves[3]},
};
} // namespace

StationPanel::StationPanel(ConfigDocument &document, QWidget *parent)
    : QFrame(parent)
    , m_document(document)
{
    setupPanel(this, "Panel2", MainTexts::Geraeteadressen, QRect(19, 8, 419, 64));
    // Index 0 is the master and 1 to 4 the slaves, for the buttons, the captions and the order of
    // m_addresses alike.
    for (int i = 0; i <= 4; ++i) {
        const int x = 8 + i * 82;
        const QString name = i == 0 ? QStringLiteral("RBmaster") : QStringLiteral("RBslave%1").arg(i);
        m_roles[i] = makeRadio(this, name, QString(), QRect(x, 20, 16, 16));
        m_captions[i] = new ClickLabel(i == 0 ? MainTexts::CaptionMaster : MainTexts::CaptionSlave.arg(i), this);
        m_captions[i]->setObjectName(i == 0 ? QStringLiteral("LMaster") : QStringLiteral("LSlave%1").arg(i));
        m_captions[i]->setFont(arialFont(13));
        m_captions[i]->setGeometry(x + 17, 20, 60, 16);
        m_addresses << buildField(document, AddressFields[i], this);
    }

    // toggled fires for both the button switched on and the one switched off; only the one
    // switched on edits the image.
    connect(m_roles[0], &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RBmasterClick();
    });
    connect(m_captions[0], &ClickLabel::clicked, this, &StationPanel::RBmasterClick);
    for (int i = 1; i <= 4; ++i) {
        connect(m_roles[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                RBslaveClick(i);
        });
        connect(m_captions[i], &ClickLabel::clicked, this, [this, i] { RBslaveClick(i); });
    }
}

void StationPanel::RBmasterClick()
{
    m_document.edit([](ConfigWords &image) {
        image[Word::ConfigBits] |= MasterBit;
        image[Word::Station] = 0;
    });
}

void StationPanel::RBslaveClick(int slave)
{
    m_document.edit([slave](ConfigWords &image) {
        // Cast back to quint16 because ~ promotes to int.
        image[Word::ConfigBits] &= quint16(~MasterBit);
        image[Word::Station] = quint16(slave);
    });
}

void StationPanel::showRole()
{
    // MasterBit wins over the Station word; a Station outside 1 to 4 selects nothing and leaves
    // the previous selection.
    if (m_document.word(Word::ConfigBits) & MasterBit) {
        selectRadio(m_roles[0]);
        return;
    }
    const quint16 station = m_document.word(Word::Station);
    if (station >= 1 && station <= 4)
        selectRadio(m_roles[station]);
}

void StationPanel::showPresence(const QColor &present)
{
    // The master's field always takes the colour; a slave's only when its address is not 0, else
    // white.
    setBackground(m_addresses[0], present);
    for (int i = 1; i <= 4; ++i)
        setBackground(m_addresses[i], m_document.word(m_addresses[i]->word()) != 0 ? present : PanelColour::White);
}

void StationPanel::setRoleFixed(bool fixed)
{
    // The captions are disabled along with the buttons they stand beside.
    for (int i = 0; i <= 4; ++i) {
        m_roles[i]->setEnabled(!fixed);
        m_captions[i]->setEnabled(!fixed);
    }
}
