#pragma once

struct TSettings;
class TFMainCore;

// Start-up's share: the settings file's name, both folders, the table brought into shape
// (the built-in one when the file gave none) and the depth, with a warning to the core's
// front end when the file's depth was no depth.
void PutSettingsIntoCore(const TSettings& settings, TFMainCore& core);

// Shut-down's share: both folders, and the table when the run changed it.
void TakeSettingsFromCore(const TFMainCore& core, TSettings& settings);
