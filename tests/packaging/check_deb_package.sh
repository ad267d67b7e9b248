#!/usr/bin/env bash
# Builds the Debian package from a build tree with cpack, as a user would, and checks what it
# holds and says: the files and where they go, the dependencies dpkg-shlibdeps found, the checksum
# service's unit (loopback, not enabled by the package), and programs that run from the unpacked
# tree against the system's Qt.
#   check_deb_package.sh BUILD_DIR VERSION
set -euo pipefail

build_dir=$1
version=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Package into the temporary folder only, so the build tree's own packages stay as they are.
# gzip instead of the package's xz: the sanitizer build's package is ten times the release one,
# and xz would take a minute more on it; what the package holds is the same either way.
if ! cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$work/out" \
    -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    echo "FAIL: cpack -G DEB" >&2
    exit 1
fi
deb="$work/out/splitac_${version}_$(dpkg --print-architecture).deb"
if [ ! -f "$deb" ]; then
    ls "$work/out" >&2
    echo "FAIL: cpack did not write $(basename "$deb")" >&2
    exit 1
fi
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

# --- The control fields -----------------------------------------------------------------------
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = splitac ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is '$(field Architecture)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Section)" ] || fail "no Section"
[ -z "$(field Homepage)" ] || fail "a Homepage is named"
depends=$(field Depends)
echo "Depends: $depends"
# A versioned entry for a linked Qt library is dpkg-shlibdeps' work: the list written by hand
# names no linked library.
for library in libqt6core6 libqt6widgets6 libqt6network6; do
    grep -Eq "(^|, )$library \(>= [^)]+\)(,|$)" <<<"$depends" ||
        fail "Depends has no versioned $library from dpkg-shlibdeps"
done
# What Qt loads by name at run time, which no ELF file links.
for package in libqt6sql6-sqlite libqt6svg6 fonts-noto-cjk; do
    grep -Eq "(^|, )$package( \(|,|$)" <<<"$depends" || fail "Depends does not name $package"
done

# No maintainer scripts: installing the package enables and starts nothing.
dpkg-deb --ctrl-tarfile "$deb" | tar -t >"$work/control-members"
for script in preinst postinst prerm postrm; do
    if grep -Eq "(^|/)$script\$" "$work/control-members"; then
        fail "the package has a $script script"
    fi
done

# --- The files ----------------------------------------------------------------------------------
dpkg-deb --contents "$deb" >"$work/contents"
# Exactly these files: a new install rule shows up here, and nothing lands outside /usr.
awk '$1 !~ /^d/ { print $1, $NF }' "$work/contents" | sort >"$work/files"
sort >"$work/expected" <<'EOF'
-rwxr-xr-x ./usr/bin/splitac
-rwxr-xr-x ./usr/bin/splitac-agent
-rwxr-xr-x ./usr/bin/splitac-checksumd
-rwxr-xr-x ./usr/bin/splitac-ctl
-rwxr-xr-x ./usr/bin/splitac-gateway
-rw-r--r-- ./usr/lib/systemd/system/splitac-checksumd.service
-rw-r--r-- ./usr/lib/systemd/user/splitac-agent.service
-rw-r--r-- ./usr/share/applications/splitac.desktop
-rw-r--r-- ./usr/share/icons/hicolor/scalable/apps/splitac.svg
EOF
if ! diff -u "$work/expected" "$work/files" >"$work/files.diff"; then
    cat "$work/files.diff" >&2
    fail "the package's files (mode and path) differ from the list above"
fi
if awk '{ print $2 }' "$work/contents" | grep -vqx root/root; then
    fail "files not owned by root/root"
fi

root="$work/root"
dpkg-deb -x "$deb" "$root"

for program in splitac splitac-ctl splitac-agent splitac-gateway splitac-checksumd; do
    description=$(file -b "$root/usr/bin/$program")
    case "$description" in
    ELF*", stripped"*) ;;
    *) fail "usr/bin/$program is not a stripped ELF program: $description" ;;
    esac
done

desktop="$root/usr/share/applications/splitac.desktop"
grep -qx 'Exec=splitac' "$desktop" || fail "the desktop entry does not start splitac"
grep -qx 'Icon=splitac' "$desktop" || fail "the desktop entry does not name the icon splitac"
grep -q '<svg' "$root/usr/share/icons/hicolor/scalable/apps/splitac.svg" ||
    fail "the icon is not an SVG drawing"

# --- The checksum service's unit ----------------------------------------------------------------
unit="$root/usr/lib/systemd/system/splitac-checksumd.service"
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
[ "$exec_start" = "/usr/bin/splitac-checksumd --listen 127.0.0.1:8089" ] ||
    fail "ExecStart is '$exec_start', not the packaged program on the app's default address"
for setting in DynamicUser=yes NoNewPrivileges=yes ProtectSystem=strict PrivateTmp=yes \
    'RestrictAddressFamilies=AF_INET AF_INET6 AF_UNIX' IPAddressAllow=localhost IPAddressDeny=any; do
    grep -qx "$setting" "$unit" || fail "the unit lacks $setting"
done
# The [Install] section is only what `systemctl enable` reads; nothing else runs the unit.
if grep -Eq '^(Also|Alias|RequiredBy)=' "$unit"; then
    fail "the unit pulls in or aliases other units on enable"
fi
if command -v systemd-analyze >/dev/null; then
    # Read offline, as systemd would load it; its program is taken from the unpacked tree, since
    # verify wants ExecStart to name an executable file on this machine.
    mkdir "$work/unit"
    sed "s|^ExecStart=/|ExecStart=$root/|" "$unit" >"$work/unit/splitac-checksumd.service"
    # An unknown or misspelt setting is only a warning (and the setting is ignored), so any
    # word from verify counts.
    if ! systemd-analyze verify --man=no "$work/unit/splitac-checksumd.service" \
        >"$work/verify.log" 2>&1 || [ -s "$work/verify.log" ]; then
        cat "$work/verify.log" >&2
        fail "systemd-analyze verify finds fault with the unit"
    fi
fi

# --- The programs run from the unpacked tree ----------------------------------------------------
home="$work/home"
mkdir -p "$home/config" "$home/data" "$home/runtime"
chmod 700 "$home/runtime"
run() {
    env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
        XDG_RUNTIME_DIR="$home/runtime" QT_QPA_PLATFORM=offscreen "$@"
}
for program in splitac splitac-ctl splitac-agent splitac-gateway splitac-checksumd; do
    reported=$(run "$root/usr/bin/$program" --version) || fail "$program --version failed"
    [ "$reported" = "$program $version" ] || fail "$program --version says '$reported'"
done
run "$root/usr/bin/splitac-ctl" --help >"$work/ctl-help" || fail "splitac-ctl --help failed"
grep -q 'splitac-ctl \[options\] status NAME' "$work/ctl-help" || fail "splitac-ctl --help: no usage"
run "$root/usr/bin/splitac-checksumd" --help >"$work/checksumd-help" ||
    fail "splitac-checksumd --help failed"
grep -q -- '--listen <host:port>' "$work/checksumd-help" || fail "splitac-checksumd --help: no --listen"

# The English texts are a compiled catalogue inside the app (it loads them from its own Qt
# resources only): the packaged app, started in English and in Chinese, shows its list screen in
# two different pictures, and says nothing about a catalogue it could not load.
for language in en zh; do
    if ! run "$root/usr/bin/splitac" --lang "$language" --config-dir "$home/list-$language" \
        --screenshot "$work/$language.png" 2>"$work/app-$language.err"; then
        cat "$work/app-$language.err" >&2
        fail "the packaged app did not take its screenshot in '$language'"
    fi
done
if grep -q 'could not be loaded' "$work/app-en.err"; then
    cat "$work/app-en.err" >&2
    fail "the packaged app could not load its English texts"
fi
if [ -f "$work/en.png" ] && [ -f "$work/zh.png" ] && cmp -s "$work/en.png" "$work/zh.png"; then
    fail "the English and the Chinese list screens are the same picture"
fi

# lintian is not required; where it is installed its findings are shown for a person to read.
if command -v lintian >/dev/null; then
    lintian --info "$deb" || true
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "the package holds and runs what it should"
