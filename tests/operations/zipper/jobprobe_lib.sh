# Shared by the jobprobe scripts: source it, then `jobprobe_needs TOOL...` and
# `jobprobe_home FOLDER`, which gives the runs a home, settings, trash and runtime folder of their
# own below FOLDER. `fail` counts a failed check in $failures.
jobprobe_needs() {  # tool...
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "missing peer tool: $tool"; exit 1; }
  done
}
jobprobe_home() {  # folder
  local t=$1
  export QT_QPA_PLATFORM=offscreen
  export PARCELON_HOME=$t/home/windows PARCELON_CONFIG=$t/config HOME=$t/home
  export XDG_DATA_HOME=$t/home/.local/share XDG_CONFIG_HOME=$t/home/.config XDG_RUNTIME_DIR=$t/run
  export XDG_CACHE_HOME=$t/home/.cache
  mkdir -p "$PARCELON_HOME" "$PARCELON_CONFIG" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$XDG_CACHE_HOME"
  chmod 700 "$XDG_RUNTIME_DIR"
}
# The folder of the job locks, as the jobs find it: the user's runtime folder when it is the
# user's own with mode 0700, else the cache's.
lock_folder() {
  local run=/run/user/$(id -u)
  if [ -d "$run" ] && [ ! -L "$run" ] && [ "$(stat -c '%u %a' "$run")" = "$(id -u) 700" ]; then
    echo "$run/parcelon-jobs"
  else
    echo "$XDG_CACHE_HOME/parcelon/jobs"
  fi
}
# The lock file of an archive: a digest of its folder's real path and its case-folded name.
lock_of() {  # archive
  local folder name
  folder=$(realpath "$(dirname "$1")")
  name=$(basename "$1" | tr '[:upper:]' '[:lower:]')
  echo "$(lock_folder)/$(printf '%s/%s' "$folder" "$name" | sha256sum | cut -c1-32).lock"
}
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
sum() { sha256sum "$1" 2>/dev/null | cut -d' ' -f1; }
ext() { case $1 in Zip) echo zip ;; Lha) echo LZH ;; Bh) echo BH ;; esac; }
