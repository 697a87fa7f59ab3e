#pragma once
// The one answer to "is an archive activity running?". Jobs, extractions, listings, the
// scheduler's runs and the console's commands enter the gate for as long as they run; every
// command and hot key asks Busy() before it starts one.

namespace operations {

// Command: a command of a window for as long as it runs, its dialog included.
enum class TActivity { Job, Extraction, Listing, Schedule, Console, Command };

class ActivityGate {
public:
    // True while any activity holds the gate, a run's progress window is open, or the engine is
    // in a run of its own.
    static bool Busy();
    // Says once, to the user, that a run was refused because another one is under way.
    static void SayRefused(TActivity refused);
    // What a command asks before it starts: true, having said so, while something runs.
    static bool RefuseCommand();

    // Enters on construction, leaves on destruction. An entry is refused while another activity
    // runs, except inside the runs that drive others (the scheduler, the console and a command run
    // jobs, extractions and listings; a delete job lists the archive and extracts copies of what it takes out).
    class Token {
    public:
        explicit Token(TActivity activity);
        ~Token();
        Token(const Token&) = delete;
        Token& operator=(const Token&) = delete;
        bool Entered() const { return entered_; }

    private:
        TActivity activity_;
        TActivity outer_ = TActivity::Job;
        bool entered_ = false;
    };
};

}  // namespace operations
