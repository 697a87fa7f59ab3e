#pragma once
// The shell context menu (the verbs "Compress with Parcelon", "Add to archive file" and "Extract
// with Parcelon") as the host form's start-up and View > "Shell context menu" switch it.

// Registers or removes the verbs and writes Shell "Menu" with what they are afterwards; answers
// that state (it differs from `on` when the verbs could not be written or removed).
bool SetShellVerbs(bool on);

// View > "Shell context menu": SetShellVerbs, then the association state (on: associated and
// never asked; off: not associated, asked at the next start) and, when on, the file types. The
// file types stay registered when it is switched off. Answers the verbs' state.
bool SwitchShellMenu(bool on);
