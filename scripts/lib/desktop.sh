# Sourced by scripts/demo and scripts/windows-build (bash). A virtual desktop that comes up whole or
# not at all, and the Brazilian locale the program's texts and amounts are shown in.

# desktop_start FIRST_DISPLAY: Xvfb on the first free display from FIRST_DISPLAY on, a window
# manager (without one nothing minimizes) and a tray host. Sets DISPLAY and DESKTOP_PIDS (started
# order). Xvfb runs with -noreset: without it, the last client to disconnect (a probe such as
# xdpyinfo) resets the server, and the window manager and the tray host started meanwhile lose it.
# Both are checked alive a moment after they came up; a desktop that loses them is made again.
desktop_start() {
  local n="$1" attempt
  DESKTOP_PIDS=()
  for attempt in 1 2 3; do
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    export DISPLAY=":$n"
    Xvfb "$DISPLAY" -screen 0 1366x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    DESKTOP_PIDS=($!)
    if desktop_wait 50 xdpyinfo; then
      openbox --sm-disable >/dev/null 2>&1 &
      DESKTOP_PIDS+=($!)
      if desktop_wait 100 desktop_has_wm; then
        trayer --edge bottom --align right --widthtype pixel --width 120 --height 28 >/dev/null 2>&1 &
        DESKTOP_PIDS+=($!)
        # Gone within half a second is how a lost desktop shows: look again after a moment.
        if desktop_wait 100 desktop_has_tray && sleep 1 && desktop_alive && desktop_has_wm && desktop_has_tray; then
          return 0
        fi
      fi
    fi
    echo "desktop on $DISPLAY lost its window manager or tray host (attempt $attempt); starting it again" >&2
    desktop_stop
    n=$((n + 1))
  done
  echo "no virtual desktop could be started" >&2
  return 1
}

# desktop_wait TRIES COMMAND...: runs the command every 0.1 s until it succeeds.
desktop_wait() {
  local tries="$1" i
  shift
  for ((i = 0; i < tries; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

desktop_has_wm() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
desktop_has_tray() { xdotool search --class trayer >/dev/null 2>&1; }
desktop_alive() {
  local p
  for p in "${DESKTOP_PIDS[@]}"; do kill -0 "$p" 2>/dev/null || return 1; done
}

desktop_stop() {
  local i
  for ((i = ${#DESKTOP_PIDS[@]} - 1; i >= 0; i--)); do kill "${DESKTOP_PIDS[i]}" 2>/dev/null || true; done
  for i in "${DESKTOP_PIDS[@]}"; do wait "$i" 2>/dev/null || true; done
  DESKTOP_PIDS=()
}

# desktop_window TITLE_REGEX TRIES: prints the id of the window whose title matches once it is
# shown (mapped and viewable, not only created); every try waits 0.5 s. Fails when it never is.
desktop_window() {
  local title="$1" tries="$2" i id
  for ((i = 0; i < tries; i++)); do
    for id in $(xdotool search --onlyvisible --name "$title" 2>/dev/null); do
      if xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'; then
        echo "$id"
        return 0
      fi
    done
    sleep 0.5
  done
  return 1
}

# ensure_locale NAME (pt_BR.UTF-8): generates the locale when the system lacks it (Debian's
# locales package and locale-gen; run as root, as the install scripts are).
ensure_locale() {
  local name="$1" short
  short="$(echo "$name" | sed 's/UTF-8/utf8/I')"
  locale -a 2>/dev/null | grep -qix "$short" && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  if ! dpkg-query -W -f='${Status}' locales 2>/dev/null | grep -q 'install ok installed'; then
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y --no-install-recommends locales
  fi
  if grep -q "^# *$name UTF-8" /etc/locale.gen; then
    $sudo sed -i "s/^# *$name UTF-8/$name UTF-8/" /etc/locale.gen
  elif ! grep -q "^$name UTF-8" /etc/locale.gen; then
    echo "$name UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
  fi
  $sudo locale-gen >/dev/null
}
