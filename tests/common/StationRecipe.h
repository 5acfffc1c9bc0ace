#pragma once

#include "core/station/Recipe.h"

#include <QString>

#include <optional>

// A recipe written into `folder` as velka-cli recipe writes one: a firmware file of three rows
// (version 1.30) unless `firmware` is false, the factory configuration on radio channel
// `StationRecipe::Channel`, the shortest absence time. Empty when it could not be written.
struct StationRecipe
{
    static constexpr quint16 Channel = 7; // not the factory's

    bool firmware = true;
    std::optional<Recipe::RadioCheck> radioCheck;
    bool requireWorkOrder = false;

    LoadedRecipe write(const QString &folder) const;
};
