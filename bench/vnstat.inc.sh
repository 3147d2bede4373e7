# Sourced by the traffic history benches: vnstat, the peer recorder, with its own configuration and
# database under a temporary folder (never the system's). Set `bench` first.

# Installs Debian's vnstat when missing (root only); false with a note when it cannot be had.
vnstat_ready() {
  command -v vnstatd >/dev/null && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "$bench: vnstat is not installed and only root may install it; the peer's figures are skipped"
    return 1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends vnstat >/dev/null 2>&1
  command -v vnstatd >/dev/null || { echo "$bench: could not install vnstat; the peer's figures are skipped"; return 1; }
}

# vnstat_config DIR SECONDS: a configuration that samples every SECONDS and keeps what ours keeps.
vnstat_config() {
  mkdir -p "$1"
  cat <<CONF
DatabaseDir "$1"
UpdateInterval $2
PollInterval $2
SaveInterval 5
AlwaysAddNewInterfaces 1
UseLogging 0
FiveMinuteHours 48
HourlyDays 60
DailyDays 3650
MonthlyMonths -1
YearlyYears -1
TopDayEntries 10
CONF
}
