# Debian's own sources of the libraries, fetched with apt-get source through a private apt
# configuration: the deb-src entries, package lists and downloads live under $apt_dir, and the
# system's apt (its sources, lists and state) stays as it was. Sourced by tools/windows/build.

# apt-get with the private configuration; the system's dpkg status still tells it what is installed.
private_apt() {
  apt-get -q -o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null \
    -o Dir::State="$apt_dir/state" -o Dir::State::status=/var/lib/dpkg/status \
    -o Dir::Cache="$apt_dir/cache" -o Debug::NoLocking=true -o APT::Sandbox::User=root "$@"
}

# The release after the machine's: where a source package the machine's own suites no longer
# serve whole (the archive dropped files of an old version) is taken from.
next_suite() {
  case "$1" in
  bullseye) echo bookworm ;;
  bookworm) echo trixie ;;
  trixie) echo forky ;;
  esac
}

# A deb-src line for each Debian archive the machine already takes its packages from, and in
# $apt_dir/next/ one for the release after it, from the same archive.
write_source_list() {
  mkdir -p "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial"
  local keyring=/usr/share/keyrings/debian-archive-keyring.gpg options=""
  [[ -r "$keyring" ]] && options="[signed-by=$keyring] "
  apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Created-By: Packages' |
    grep -E '^[a-z]+://[^ ]*debian' | sort -u |
    while read -r uri suite component; do
      echo "deb-src $options$uri $suite $component"
    done >"$apt_dir/sources.list.new"
  if ! [[ -s "$apt_dir/sources.list.new" ]]; then
    echo "No Debian archive among the machine's apt sources to take the libraries' sources from" >&2
    return 1
  fi
  mv "$apt_dir/sources.list.new" "$apt_dir/sources.list"
  mkdir -p "$apt_dir/next/state/lists/partial" "$apt_dir/next/cache/archives/partial"
  local line next
  while read -r line; do
    next="$(next_suite "$(awk '{ print $(NF - 1) }' <<<"$line")")"
    [[ -n "$next" ]] && awk -v next_suite="$next" '{ $(NF - 1) = next_suite; print }' <<<"$line"
  done < <(grep -v -- '-security ' "$apt_dir/sources.list" | grep -v -- '-updates ') |
    sort -u >"$apt_dir/next/sources.list"
}

# private_apt on the next release's list.
next_apt() {
  local apt_dir="$apt_dir/next"
  private_apt "$@"
}

# Refreshes the private source lists, each at most once a day.
update_source_lists() {
  write_source_list
  local stamp="$apt_dir/updated" next_stamp="$apt_dir/next/updated"
  if [[ -z "$(find "$stamp" -mmin -1440 2>/dev/null)" ]]; then
    private_apt update >/dev/null
    touch "$stamp"
  fi
  if [[ -s "$apt_dir/next/sources.list" && -z "$(find "$next_stamp" -mmin -1440 2>/dev/null)" ]]; then
    next_apt update >/dev/null
    touch "$next_stamp"
  fi
}

# The version apt-get source would fetch of a source package, e.g. 2.26.5+dfsg-1.
source_version() {
  private_apt source --print-uris "$1" 2>/dev/null |
    sed -n "s/^'[^']*' $1_\\(.*\\)\\.dsc .*/\\1/p" | head -1
}

# The suites of the private list, each once ("zlib/bookworm" asks apt for that suite's version).
source_suites() {
  awk '{ print $(NF - 1) }' "$apt_dir/sources.list" | sort -u
}

# Unpacks the source package into $2 (a fresh folder), patched as Debian builds it: the newest
# version the machine's suites serve whole, else a suite's own. When none serves it whole (the
# archive behind this machine lacks files of some packages), the upstream tarball alone is
# unpacked, without Debian's changes: the machine's suites' own when the archive has it, else the
# next release's (a newer upstream version), else the package whole from the next release. apt
# checks every file it fetches against the archive's signed index, so a tarball left by a fetch
# that failed on another file is the archive's own.
fetch_source() {
  local name="$1" target="$2" scratch unpacked="" orig="" request
  scratch="$(mktemp -d "$apt_dir/fetch.XXXXXX")"
  try_source() { # apt-function request
    mkdir -p "$scratch/try"
    if (cd "$scratch/try" && "$1" source "$2" >"$scratch/log" 2>&1); then
      unpacked="$(find "$scratch/try" -mindepth 1 -maxdepth 1 -type d | head -1)"
      echo "  $2: $(basename "$(find "$scratch/try" -maxdepth 1 -name '*.dsc')" .dsc)"
      return 0
    fi
    mv "$scratch/try" "$scratch/failed-$1-${2//\//-}"
    return 1
  }
  for request in "$name" $(source_suites | sed "s|^|$name/|"); do
    try_source private_apt "$request" && break
  done
  if [[ -z "$unpacked" ]]; then
    orig="$(find "$scratch" -maxdepth 2 -name "${name}_*.orig.tar.*" | head -1)"
  fi
  if [[ -z "$unpacked" && -z "$orig" && -s "$apt_dir/next/sources.list" ]]; then
    try_source next_apt "$name" ||
      orig="$(find "$scratch" -maxdepth 2 -name "${name}_*.orig.tar.*" | head -1)"
  fi
  if [[ -z "$unpacked" ]]; then
    if [[ -z "$orig" ]]; then
      grep -v NOTICE "$scratch/log" >&2
      rm -rf "$scratch"
      return 1
    fi
    echo "  $name: the archive lacks part of its source package; using $(basename "$orig") alone"
    mkdir "$scratch/unpacked"
    tar -xf "$orig" -C "$scratch/unpacked"
    unpacked="$(find "$scratch/unpacked" -mindepth 1 -maxdepth 1 -type d | head -1)"
  fi
  rm -rf "$target"
  mkdir -p "$(dirname "$target")"
  mv "$unpacked" "$target"
  rm -rf "$scratch"
}
