#pragma once
// Which archive a definition file beside it may rebuild.
#include <string>

// Whether `archive` is the archive of the definition `definition` (both absolute, resolved): in
// the same folder under the definition's base name as spelt ("a.Qdx" rebuilds "a.zip"). Names
// differ by case here, so one whose base name differs in letter case only ("A.ZIP") counts only
// as a fall-back: when the folder holds no file of the definition's spelling with the archive's
// extension in any case.
bool IsArchiveOfDefinition(const std::string& definition, const std::string& archive);
