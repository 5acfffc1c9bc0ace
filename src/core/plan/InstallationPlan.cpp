/*
 * Helpers for roles and images in an installation plan. Roles 0..4 index the plan's station array.
 * roleOfImage and setRole read and write the master bit and station word that encode a role inside
 * an image. stationImageFor builds a new station from a source image, the reference station's
 * shared words and a free radio address. propagateShared copies shared words changed on one
 * station to every other station. Both pass their images through writableImage, which applies the
 * ConfigDocument's rules by a round trip.
 */
#include "core/plan/InstallationPlan.h"

#include "core/outputs/OutputLists.h"
#include "core/workflow/ConfigDocument.h"

#include <algorithm>

QString roleName(int role)
{
    // Any role outside 0..4 gives an empty name.
    return role >= 0 && role < RoleCount ? sourceList().at(role) : QString();
}

std::optional<int> roleNamed(const QString &name)
{
    // The search compares exactly and is case-sensitive: "master" finds no role.
    for (int role = 0; role < RoleCount; ++role) {
        if (name == roleName(role))
            return role;
    }
    return std::nullopt;
}

std::optional<int> roleOfImage(const ConfigWords &image)
{
    // The master bit wins over the station word: an image with the bit set and station 2 is the
    // master.
    if (image[Word::ConfigBits] & MasterBit)
        return MasterRole;
    const int station = image[Word::Station];
    // Station 0 without the master bit, or a number of 5 or more, gives no role.
    if (station >= 1 && station < RoleCount)
        return station;
    return std::nullopt;
}

void setRole(ConfigWords &image, int role)
{
    if (role == MasterRole)
        image[Word::ConfigBits] |= MasterBit;
    else
        image[Word::ConfigBits] &= quint16(~MasterBit);
    // The master gets station 0, so roleOfImage then reads the same role back.
    image[Word::Station] = quint16(role);
}

bool isSharedWord(int address)
{
    return std::find(MustMatchWords.begin(), MustMatchWords.end(), address) != MustMatchWords.end()
        || std::find(ShouldMatchWords.begin(), ShouldMatchWords.end(), address) != ShouldMatchWords.end();
}

int InstallationPlan::count() const
{
    return int(std::count_if(stations.begin(), stations.end(), [](const auto &s) { return s.has_value(); }));
}

QList<int> InstallationPlan::roles() const
{
    QList<int> present;
    // Roles are scanned in ascending order, so the master comes first and referenceRole takes it
    // when it is present.
    for (int role = 0; role < RoleCount; ++role) {
        if (has(role))
            present << role;
    }
    return present;
}

int InstallationPlan::referenceRole() const
{
    const QList<int> present = roles();
    return present.isEmpty() ? -1 : present.first();
}

ConfigWords writableImage(const ConfigWords &image)
{
    // takeImage applies the document's role and consistency rules, and configImage reads the
    // result back.
    ConfigDocument document;
    document.takeImage(image);
    return document.configImage();
}

ConfigWords stationImageFor(const InstallationPlan &plan, int role, const ConfigWords &source)
{
    ConfigWords image = source;
    setRole(image, role);
    const int reference = plan.referenceRole();
    // In an empty plan nothing is copied and the source's shared words stay as they are.
    if (reference >= 0) {
        const ConfigWords &shared = plan.station(reference);
        for (int word : MustMatchWords)
            image[size_t(word)] = shared[size_t(word)];
        for (int word : ShouldMatchWords)
            image[size_t(word)] = shared[size_t(word)];
    }
    // Only a slave whose address word is 0 gets one. For example, with the master on 1 and Slave1
    // on 2, a new Slave3 gets 3.
    if (role != MasterRole && image[size_t(addressWord(role))] == 0) {
        // The lowest address no other station of the installation has.
        for (quint16 address = 1; address <= 99; ++address) {
            bool used = false;
            for (int other = 0; other < RoleCount; ++other)
                used = used || (other != role && image[size_t(addressWord(other))] == address);
            if (!used) {
                image[size_t(addressWord(role))] = address;
                break;
            }
        }
    }
    return writableImage(image);
}

QList<int> propagateShared(InstallationPlan &plan, int from, const ConfigWords &before, const ConfigWords &after)
{
    QList<int> changed;
    // Only shared words that differ between `before` and `after` are carried over. With no such
    // change, no station is touched.
    for (int word = 0; word < ImageWords; ++word) {
        if (isSharedWord(word) && before[size_t(word)] != after[size_t(word)])
            changed << word;
    }
    if (changed.isEmpty())
        return changed;
    for (int role : plan.roles()) {
        // The station `from` is left alone, because the caller already holds its new image.
        if (role == from)
            continue;
        ConfigWords image = plan.station(role);
        for (int word : changed)
            image[size_t(word)] = after[size_t(word)];
        plan.station(role) = writableImage(image);
    }
    return changed;
}
