#pragma once

struct TSettings;
class TFMainCore;

// Start-up's share: the settings file's name, both folders, and the table brought into
// shape (the built-in one when the file gave none).
void PutSettingsIntoCore(const TSettings& settings, TFMainCore& core);

// Shut-down's share: both folders, and the table when the run changed it.
void TakeSettingsFromCore(const TFMainCore& core, TSettings& settings);
