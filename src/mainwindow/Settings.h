// The settings file of the main window: one table of {section, key, type, binding, rule}
// drives loading, saving and the tests, so a key is added or changed in one row.
#pragma once
#include "platform/SettingRows.h"
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QString;
enum class IniDamage;
class TAMainForm;

// Every key of the settings file bound to the window's controls and globals, in the order
// they are written. Loading reads them in the same order, which keeps the one dependency
// between keys: [Individual] Folder falls back to [PageHTML] Folder, read before it.
std::vector<SettingKey> settingKeys(TAMainForm &form);

// Applies the settings file to the window when it exists; then, in every case, copies the
// download page's URL to the batch download URL. A key the file lacks, or holds in a form
// that is no value of its type, leaves its control at the value it starts with. A damaged
// file is noted in the form (damagedSettingsFile, settingsDamage) for the message and for
// the copy its next save keeps.
void LoadIniSettings(TAMainForm &form, const std::string &FileName);
// The message that tells the user about a damaged settings file; empty when it is whole.
QString SettingsDamageMessage(const std::string &FileName, IniDamage damage);
// Writes every key in one replacement of the file. False when the file could not be
// written (the old file is then untouched); *error receives the reason.
bool SaveIniSettings(TAMainForm &form, const std::string &FileName, std::string *error = nullptr);
// SaveIniSettings that tells the user about a failed write in a message box.
bool SaveIniSettingsReported(TAMainForm &form, const std::string &FileName);

// URL histories: the items of a combo box under keys Section + index.
// Nothing happens when IniFile or Section is empty. False when a write failed (reported).
bool ComoBoxSaveToINI(const std::string &IniFile, const std::string &Section, QComboBox *ComboBox, int Reserved = 0);
void ComoBoxLoadFromINI(const std::string &IniFile, const std::string &Section, QComboBox *ComboBox, int Reserved = 0);
void ComoBoxClearToINI(const std::string &IniFile, const std::string &Section);

// Head := the text before the first Delimiter, Rest := the text after it; without a
// Delimiter Head := Rest and Rest := "".
void SplitAtDelimiter(const std::string &Delimiter, std::string &Rest, std::string &Head);

// The source viewer's remembered place ("FormSource": Top, Left, Width, Height).
struct FormPlace {
    int top = 0, left = 0, width = 0, height = 0;
};
// Read: false when the settings file is not named or does not exist. Write: false when it is
// not named or cannot be written (a missing file is made, holding the place alone).
bool ReadFormSourcePlace(const std::string &IniFile, FormPlace &place);
bool WriteFormSourcePlace(const std::string &IniFile, const FormPlace &place);
