# Sourced by run.sh and test.sh: installs the Debian packages that are missing.
# Runs apt-get update only when something has to be installed.

# fonts-liberation2: the metric-compatible sans that Helvetica maps to, for the PDF reports.
# qt6-translations-l10n: Qt's own texts (file dialogs, standard buttons, field menus) in Italian.
# libical-dev: the iCalendar reader of the calendar imports; tzdata: its time zones (Europe/Rome).
# libzip-dev: the zip in which the Alloggiati Web portal publishes its code tables.
RR_PACKAGES_BUILD="g++ make cmake pkg-config qt6-base-dev qt6-charts-dev libqt6opengl6-dev libgl-dev libsqlite3-dev
libcurl4-openssl-dev nlohmann-json3-dev libutf8proc-dev libsodium-dev libical-dev libzip-dev tzdata fonts-dejavu-core
fonts-liberation2 qt6-translations-l10n"
# faketime, libfaketime: the tests run again with the clock at instants that
# used to break them.
RR_PACKAGES_TEST="libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev poppler-utils faketime
libfaketime"
RR_PACKAGES_RUN="xvfb xauth"

rr_install_missing() {
    local missing=""
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing="$missing $p"
        fi
    done
    [ -z "$missing" ] && return 0
    echo "Installing:$missing"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    # shellcheck disable=SC2086
    $sudo apt-get install -y --no-install-recommends $missing
}
