/*
 * Wraps each control in a pair of closures and stores them as a SettingKey row: get reads the
 * control's current value as the text the file stores, and set writes such text back into the
 * control. Every binding method funnels into add, which files the row under the current section
 * along with its rule, fallback and readable flag. take instead copies a row that was already
 * built in another list, so this table keeps its own order.
 */
#include "platform/SettingRows.h"
#include "platform/Controls.h"
#include "platform/IniFile.h"
#include "platform/QtSjis.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <cstring>
#include <stdexcept>

void SettingRows::add(const char *key, IniType t, Get g, Set s, IniRule r, int fallback, bool readable)
{
    // The row takes the section that is current at this call, so a caller must set section before
    // adding that section's rows.
    v.push_back({section, key, t, r, fallback, readable, std::move(g), std::move(s)});
}

void SettingRows::text(const char *key, QLineEdit *e, IniRule r)
{
    // The text crosses between the control and the file through the Shift_JIS conversion in both
    // directions.
    add(key, IniType::String, [e] { return toSjis(e->text()); }, [e](const std::string &s) { e->setText(fromSjis(s)); }, r);
}

void SettingRows::text(const char *key, QComboBox *c, IniRule r)
{
    add(key, IniType::String, [c] { return toSjis(c->currentText()); },
        [c](const std::string &s) { c->setEditText(fromSjis(s)); }, r);
}

void SettingRows::path(const char *key, QLineEdit *e, IniRule r)
{
    add(key, IniType::String, [e] { return pathToSjis(e->text()); }, [e](const std::string &s) { e->setText(pathFromSjis(s)); },
        r);
}

void SettingRows::global(const char *key, std::string *g, IniRule r)
{
    add(key, IniType::String, [g] { return *g; }, [g](const std::string &s) { *g = s; }, r);
}

void SettingRows::number(const char *key, QSpinBox *sp, IniRule r, int fallback, bool readable)
{
    // Reading parses with IniParseInt and a default of 0, so text that does not parse sets the
    // spin box to 0.
    add(key, IniType::Integer, [sp] { return std::to_string(sp->value()); },
        [sp](const std::string &s) { sp->setValue(IniParseInt(s, 0)); }, r, fallback, readable);
}

void SettingRows::radio(const char *key, TRadioGroup *g)
{
    add(key, IniType::Integer, [g] { return std::to_string(g->itemIndex()); },
        [g](const std::string &s) { g->setItemIndex(IniParseInt(s, 0)); });
}

void SettingRows::check(const char *key, QAbstractButton *b)
{
    // Booleans are written as "1"/"0"; on reading, any text that parses to a non-zero number
    // checks the control.
    add(key, IniType::Boolean, [b] { return std::string(b->isChecked() ? "1" : "0"); },
        [b](const std::string &s) { b->setChecked(IniParseInt(s, 0) != 0); });
}

void SettingRows::check(const char *key, QAction *a)
{
    add(key, IniType::Boolean, [a] { return std::string(a->isChecked() ? "1" : "0"); },
        [a](const std::string &s) { a->setChecked(IniParseInt(s, 0) != 0); });
}

void SettingRows::take(const std::vector<SettingKey> &Rows, const char *Section, const char *Key)
{
    // Section and key are compared by content, not by pointer; the first matching row is taken and
    // any later duplicate is ignored.
    for (const SettingKey &k : Rows)
        if (std::strcmp(k.section, Section) == 0 && std::strcmp(k.key, Key) == 0) {
            v.push_back(k);
            return;
        }
    // A row the table places but the page lacks would drop a key from the file unseen.
    throw std::logic_error(std::string("no settings row ") + Section + "/" + Key);
}
