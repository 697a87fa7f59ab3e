/*
 * Declares the callback signatures the engine fires and two option enums. A handler answers back
 * through the non-const reference parameters, such as Extract, Accept, Password and TryAgain,
 * which the firing code then reads.
 */
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace engine {

// Only declared here, because every event takes it by pointer.
class TAwkMain;

// Engine events; Sender is the component that fires. Each fires only when set.
using TNotifyEvent = std::function<void(TAwkMain* Sender)>;
using TOnBegin = std::function<void(TAwkMain* Sender, const std::string& FN, int RecNum, bool& Extract)>;
using TOnEnd = std::function<void(TAwkMain* Sender, const std::string& FN, bool CRC_PASS)>;
using TOnFileExists = std::function<void(TAwkMain* Sender, const std::string& FN, bool& Accept)>;
using TOnGetPassword =
    std::function<void(TAwkMain* Sender, const std::string& FN, std::string& Password, bool& TryAgain)>;
using TOnProgress = std::function<void(TAwkMain* Sender, const std::string& FN, uint8_t Progress)>;
using TOnRead = std::function<void(TAwkMain* Sender, int Filenum)>;
using TOnRecurseDir = std::function<void(TAwkMain* Sender, const std::string& Dir)>;
using TOnError =
    std::function<void(TAwkMain* Sender, const std::string& FN, const std::string& VolumeID, int ECode)>;

enum class TSetDate : uint8_t { OrigDate, CurDate };
enum class TProgressNotify : uint8_t { Five, Ten, Fifteen, Twenty, TwentyFive };

}  // namespace engine
