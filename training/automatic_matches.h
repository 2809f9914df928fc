// The automatic matches that the tuner's match commands run. They are not
// built yet: every call does nothing and answers its neutral value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AutoMatchSettings;

bool runAutoMatches(AutoMatchSettings& settings);
void importMatches(AutoMatchSettings& settings, bool force);
void showMatchResults(AutoMatchSettings& settings);
void combineMatchFiles(AutoMatchSettings& settings);
int32_t countMatchFiles(AutoMatchSettings& settings);
void runMatches(AutoMatchSettings& settings);
std::vector<std::string> listMatchEpdFiles(AutoMatchSettings& settings);
