#pragma once
// Messages for the result codes of the zip library.
#include <optional>
#include <string>

// The message for a code that has one; nothing for 0 and for unknown codes.
std::optional<std::string> ZipResultText(int code, const std::string& archiveName);
// Shows the code's message in a box captioned "Parcelon" with the error icon, owned by no
// window; nothing for codes without a message.
void ShowZipResult(int code, const std::string& archiveName);
