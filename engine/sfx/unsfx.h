#pragma once
#include <string>

#include "engine/core/components.h"
#include "engine/sfx/sfx_convert.h"

namespace engine {

// What the converter tells or asks its owner: the engine shows nothing itself. Each default
// stays silent and answers No.
class SfxPrompts {
 public:
  virtual ~SfxPrompts() = default;
  // A box with OK and the warning icon: the chosen file cannot be converted.
  virtual void Warning(const std::string& text) { (void)text; }
  // A box with OK and the information icon.
  virtual void Information(const std::string& text) { (void)text; }
  // A question with Yes and No; true for Yes.
  virtual bool AskYesNo(const std::string& question) { return (void)question, false; }
  // May the existing file be replaced by the converted archive? Used by ConvertSelfExtractor.
  virtual bool ReplaceExisting(const std::string& path) { return (void)path, false; }
};

// Turns a self-extracting program (ZIP, ARJ, ARC, BH, PAK or RAR archive behind a program)
// into a plain archive file. Setting ArchiveFile detects the type and proposes OutFilename
// beside it; ConvertToArchive writes the archive through a temporary file that replaces
// OutFilename only when the whole archive was written.
class TUnSFX : public TZipCommon {
 public:
  explicit TUnSFX(SfxPrompts* prompts = nullptr) : prompts_(prompts ? prompts : &silent_) {}

  // Asked when OutFilename exists; the file is replaced only when this is set and accepts.
  TOnFileExists OnFileExists;

  void SetPrompts(SfxPrompts* prompts) { prompts_ = prompts ? prompts : &silent_; }
  const std::string& GetArchiveFile() const { return ArchiveFile; }
  // A program of a converted type; anything else is refused with a warning and clears both
  // names. The default OutFilename is the program's folder and name up to its first "." with
  // the archive type's extension (".ZIP", ".ARJ" ...).
  void SetArchiveFile(const std::string& name);
  const std::string& GetOutFilename() const { return OutFilename; }
  // A bare name goes beside the program; a missing folder is created when the owner says Yes.
  void SetOutFilename(const std::string& name);

  // Nothing is written unless the whole archive could be; the status says how it ended.
  SfxStatus ConvertToArchive();

 private:
  void ClearArchive();
  SfxPrompts silent_;
  SfxPrompts* prompts_;
  std::string OutFilename;
};

// One call for the controllers: converts `program` into `out` (empty: the default name beside
// the program). Messages and questions go to `prompts`, also whether an existing output may be
// replaced. `written` gets the output's name when the conversion got that far.
SfxStatus ConvertSelfExtractor(const std::string& program, const std::string& out, SfxPrompts& prompts,
                               std::string* written = nullptr);

}  // namespace engine
