# A fresh user for a walk-through of the real programs: a home, settings, desktop folders, a
# runtime folder and a temporary folder of its own below WORK (what the programs and the tools
# leave there goes with WORK, and walk-throughs that run at once share nothing), no icon theme
# (the windows must look right with their own icons), the program's script log at
# WORK/listed.log and WORK/shots for the screenshots.
# Source it first in the script that starts xvfb_session.sh, then call `fresh_home "$work"`.
fresh_home() {  # work-folder
  local work=$1
  export HOME=$work/home PARCELON_HOME=$work/home/windows PARCELON_CONFIG=$work/config
  export XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/run
  export XDG_CACHE_HOME=$work/home/.cache
  export XDG_DATA_DIRS=$work/no-theme
  export PARCELON_LISTING_LOG=$work/listed.log TMPDIR=$work/tmp
  unset QT_QPA_PLATFORM
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_DATA_DIRS" "$TMPDIR" "$work/shots"
  chmod 700 "$XDG_RUNTIME_DIR"
}

# COUNT bytes that do not compress, the same on every run (SEED picks the stream): the
# walk-throughs' inputs are deterministic.
noise_bytes() {  # count seed
  python3 -c 'import random, sys; random.seed(int(sys.argv[2])); sys.stdout.buffer.write(random.randbytes(int(sys.argv[1])))' "$1" "$2"
}

# A walk-through fails at once, saying why, when a tool it drives or checks with is missing or a
# program it runs is not built.
walk_needs_tools() {  # walk-name tool...
  local name=$1 tool
  shift
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$name: $tool is missing (scripts/setup-deps.sh installs it)" >&2; exit 1; }
  done
  # The camera of every walk-through, built beside the programs.
  [ -x "${SCREEN_GRAB:-}" ] || { echo "$name: SCREEN_GRAB names no built screen_grab" >&2; exit 1; }
}
walk_needs_programs() {  # walk-name program...
  local name=$1 program
  shift
  for program in "$@"; do
    [ -x "$program" ] || { echo "$name: $program is not built" >&2; exit 1; }
  done
}
