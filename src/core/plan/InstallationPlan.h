#pragma once

#include "core/config/ConfigImage.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

// The stations of an installation are keyed by their role: 0 the master, 1..4 Slave1..Slave4,
// as word 36 counts them.
inline constexpr int RoleCount = 5;
inline constexpr int MasterRole = 0;

// "Master", "Slave1".."Slave4".
QString roleName(int role);
// The role of a name as roleName() gives it; none for any other text.
std::optional<int> roleNamed(const QString &name);
// The role an image configures: the master bit of word 41, else the station number of word
// 36; none when neither names one (no master bit and station 0 or beyond 4).
std::optional<int> roleOfImage(const ConfigWords &image);
// Makes `image` the configuration of `role`, as the role buttons set it.
void setRole(ConfigWords &image, int role);
// The word holding the radio address of `role` (40 for the master, 42..48 for the slaves).
constexpr int addressWord(int role) { return Word::MasterAddress + 2 * role; }

// Settings every station of an installation must share, and those it should share: a
// difference in the first is an error, in the second a note.
inline constexpr std::array<int, 7> MustMatchWords{Word::SystemId,      Word::Channel,       Word::MasterAddress,
                                                   Word::Slave1Address, Word::Slave2Address, Word::Slave3Address,
                                                   Word::Slave4Address};
inline constexpr std::array<int, 2> ShouldMatchWords{Word::RadioCycle, Word::RadioTimeout};
bool isSharedWord(int address);

// One master and up to four slaves, each a whole configuration image, with a name and a
// comment. The images are kept as a file holds them; the role of each is its key.
struct InstallationPlan
{
    QString name;
    QString comment; // may hold several lines
    std::array<std::optional<ConfigWords>, RoleCount> stations{};

    bool has(int role) const { return role >= 0 && role < RoleCount && stations[size_t(role)].has_value(); }
    const ConfigWords &station(int role) const { return *stations[size_t(role)]; }
    ConfigWords &station(int role) { return *stations[size_t(role)]; }
    int count() const;
    QList<int> roles() const; // the roles present, master first
    // The station the others are measured against: the master, or the first slave without one;
    // -1 for an empty plan.
    int referenceRole() const;

    bool operator==(const InstallationPlan &) const = default;
};

// The image as the window keeps it and a write sends it: the role and consistency rules applied.
ConfigWords writableImage(const ConfigWords &image);

// The image a new station of `role` starts with: `source` (kept consistent) with that role, the
// shared settings of `plan`, and, where `plan` gives the role no radio address yet, the lowest
// one no station uses.
ConfigWords stationImageFor(const InstallationPlan &plan, int role, const ConfigWords &source);

// Gives every station but `from` the shared settings in which `after` differs from `before`
// (consistency rules applied again), and returns the words that changed.
QList<int> propagateShared(InstallationPlan &plan, int from, const ConfigWords &before, const ConfigWords &after);
