# Sourced by test.sh and run.sh: makes sure the Debian packages the build needs are installed.
#
# As root it installs what is missing with apt-get; as any other user it prints the exact command
# and stops, so nothing is installed behind anyone's back.

HANDHELD_PACKAGES=(
    cmake ninja-build g++ pkg-config     # the build
    ccache                               # rebuilds of unchanged sources, across work trees
    libgtest-dev libgmock-dev            # tests
    libbenchmark-dev                     # bench/
    libsqlite3-dev                       # the registry's storage
    binutils-mingw-w64-x86-64            # windres, for the modules' .rc resources
    clang-format                         # the house style
    libsodium-dev                        # sms_qz: the secure remote request's key and code
    nlohmann-json3-dev                   # window snapshots as JSON
    libcli11-dev                         # the handheld tool's verbs and options
    libfreetype-dev fonts-wine           # text measured with the handheld's Tahoma, served to the page
    chromium chromium-driver nodejs      # the device page's browser tests (playwright-core)
    firefox-esr                          # the same page tests in Firefox (WebDriver BiDi)
    clang-16 libclang-rt-16-dev          # the fuzz preset: libFuzzer with ASan and UBSan
    libc++-16-dev libc++abi-16-dev       # the fuzz preset's standard library (clang 16 + <expected>)
)
# npm comes with some builds of nodejs; Debian's own nodejs needs the npm package beside it.
command -v npm >/dev/null 2>&1 || HANDHELD_PACKAGES+=(npm)

handheld_missing_packages() {
    local missing=() pkg
    for pkg in "${HANDHELD_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    echo "${missing[@]}"
}

handheld_install_deps() {
    local missing
    missing=$(handheld_missing_packages)
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages. Install them with:" >&2
        echo "  sudo apt-get update && sudo apt-get install -y $missing" >&2
        exit 1
    fi
    echo "Installing: $missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    # shellcheck disable=SC2086
    apt-get install -y -qq --no-install-recommends $missing
}
