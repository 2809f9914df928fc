// How the dialogs read and show numbers and texts: numbers as Windows reads
// an edit control's integer (leading spaces skipped, reading stops at the first
// non-digit, nothing readable or out of range reads 0), and texts cut to the
// buffer a dialog keeps, without cutting a stored value the user left alone.
#pragma once

#include <cstdint>
#include <string>

#include "gui/dialog_host.h"

uint32_t parseUnsignedField(const std::string& text);
int32_t parseSignedField(const std::string& text);

inline uint32_t readUnsignedField(DialogControls& dialog, int id) { return parseUnsignedField(dialog.text(id)); }
inline int32_t readSignedField(DialogControls& dialog, int id) { return parseSignedField(dialog.text(id)); }
inline void showNumber(DialogControls& dialog, int id, int64_t value) { dialog.setText(id, std::to_string(value)); }

// The text's first maxChars characters, however many bytes they take.
std::string cutText(const std::string& text, size_t maxChars);
// What a text field gives back on OK: the stored value when the field still
// shows what the dialog put there (cut or not), otherwise the edited text cut
// to the buffer.
std::string keptOrEdited(const std::string& stored, const std::string& shown, const std::string& edited,
                         size_t maxChars);
