// A row of the settings file: {section, key, type, rule, binding}. The window's table is a
// list of them in the order they are written; a page hands the table the rows of its own
// controls, made with SettingRows, so no other file names those controls.
#pragma once
#include <functional>
#include <string>
#include <vector>

class QAbstractButton;
class QAction;
class QComboBox;
class QLineEdit;
class QSpinBox;
class TRadioGroup;

enum class IniType { String, Integer, Boolean };

// What happens to a value read from the file before it reaches its control.
enum class IniRule {
    None,
    FileMustExist,     // a non-empty name of a missing file reads as empty
    FolderMustExist,   // a non-empty name of a missing folder reads as empty
    PositiveElse,      // a value above 0 applies, anything else gives `fallback`
    PositiveOnly,      // a value above 0 applies, anything else leaves the control alone
};

struct SettingKey {
    const char *section;
    const char *key;
    IniType type;
    IniRule rule;
    int fallback;   // for PositiveElse
    bool readable;  // false: written only
    // The value as written: Shift_JIS text, a decimal number, or "1"/"0".
    std::function<std::string()> get;
    // Applies a value that has passed the rule (same forms as get).
    std::function<void(const std::string &)> set;
};

// Rows bound to controls, each under the section last named.
struct SettingRows {
    using Get = std::function<std::string()>;
    using Set = std::function<void(const std::string &)>;
    std::vector<SettingKey> v;
    const char *section = "";

    void add(const char *key, IniType t, Get g, Set s, IniRule r = IniRule::None, int fallback = 0, bool readable = true);
    // Texts of edits and combo boxes.
    void text(const char *key, QLineEdit *e, IniRule r = IniRule::None);
    void text(const char *key, QComboBox *c, IniRule r = IniRule::None);
    // A file name the control takes from a file dialog whole: characters Shift_JIS lacks are
    // kept in the file as references and come back as themselves.
    void path(const char *key, QLineEdit *e, IniRule r = IniRule::None);
    void global(const char *key, std::string *g, IniRule r = IniRule::None);
    void number(const char *key, QSpinBox *sp, IniRule r = IniRule::None, int fallback = 0, bool readable = true);
    void radio(const char *key, TRadioGroup *g);
    void check(const char *key, QAbstractButton *b);
    void check(const char *key, QAction *a);
    // Rows is a page's rows: the one under Section and Key joins this table here, so the file
    // keeps its order however the pages list theirs.
    void take(const std::vector<SettingKey> &Rows, const char *Section, const char *Key);
};
