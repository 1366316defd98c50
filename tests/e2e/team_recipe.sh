#!/bin/bash
# The team recipe of the README, step by step, with numeric ids standing for
# the accounts (setpriv as "the refresh account" and "a member") and a copy
# of the open data sample standing for the download. Run as root:
#   team_recipe.sh BIN_DIR OPENDATA_DIR TOP GROUP REFRESH_UID MEMBER_UID
# Prints one line a step; ends with status 0 once every step did what the
# recipe says, else with the failed step's message.
set -u
bin=$1 opendata=$2 top=$3 group=$4 refresh=$5 member=$6
folder=$top/srv/aeroports
fail() { echo "ECHEC: $*"; exit 1; }
as() { local uid=$1; shift; setpriv --reuid="$uid" --regid="$uid" --groups="$group" "$@"; }

# The folder: setgid, of the refresh account, the group reading.
mkdir -p "$top/srv" && chmod 755 "$top" "$top/srv"
install -d -m 2750 -o "$refresh" -g "$group" "$folder" || fail "install -d"

# The nightly line, as cron runs it for the refresh account (the download
# replaced by a copy). Nothing on standard output: nothing to mail.
nightly='umask 027; t=$(mktemp -d) && cd "$t" && cp "$OPENDATA"/airports.csv "$OPENDATA"/countries.csv "$OPENDATA"/regions.csv . && aeroports-cherche -C /srv/aeroports importer -q airports.csv countries.csv regions.csv; s=$?; rm -rf "$t"; exit $s'
nightly=${nightly//\/srv\/aeroports/$folder}
out=$(as "$refresh" env PATH="$bin:$PATH" OPENDATA="$opendata" HOME=/nonexistent sh -c "$nightly" 2>"$top/job.err")
status=$?
[ $status -eq 0 ] || fail "the nightly import ended with $status: $(cat "$top/job.err")"
[ -z "$out" ] || fail "the nightly import printed: $out"
[ ! -s "$top/job.err" ] || fail "the nightly import said: $(cat "$top/job.err")"
echo "import: ok"

# Every file of the set is the group's, which may read it and not write it.
for f in "$folder"/*; do
    [ "$(stat -c %g "$f")" = "$group" ] || fail "$f is not the group's"
    mode=$(stat -c %a "$f")
    [ $((8#$mode & 8#040)) -ne 0 ] || fail "$f ($mode) cannot be read by the group"
    [ $((8#$mode & 8#022)) -eq 0 ] || fail "$f ($mode) can be written by the group or the others"
done
echo "files: the group's, read-only for it"

# Searches by both: the member with -C, the refresh account through the
# variable, each from a folder of its own.
answer=$(cd /tmp && as "$member" "$bin/aeroports-cherche" -C "$folder" code LFPG) || fail "the member's search"
case $answer in *"CHARLES DE GAULLE"*|*LFPG*) ;; *) fail "the member's answer: $answer" ;; esac
answer=$(cd / && as "$refresh" env AEROPORTS_DONNEES="$folder" "$bin/aeroports-cherche" pays CH) || fail "the refresh account's search"
case $answer in *ZURICH*) ;; *) fail "the refresh account's answer: $answer" ;; esac
echo "searches: ok"

# A member may not write the team's data.
as "$member" "$bin/aeroports-cherche" -C "$folder" creer -q >/dev/null 2>&1
status=$?
[ $status -eq 4 ] || fail "a member's creer ended with $status"
echo "a member's creer: refused"

# A cut download the next night: refused, the data as it was.
before=$(md5sum "$folder"/aeroports.txt)
head -c 20000 "$opendata/airports.csv" | sed '$d' > "$top/cut.csv" && chmod 644 "$top/cut.csv"
as "$refresh" "$bin/aeroports-cherche" -C "$folder" importer -q "$top/cut.csv" "$opendata/countries.csv" "$opendata/regions.csv" 2>"$top/cut.err"
status=$?
[ $status -eq 3 ] || fail "the cut import ended with $status"
grep -q "moins de la moitie : rien n'a ete importe" "$top/cut.err" || fail "the cut import said: $(cat "$top/cut.err")"
[ "$(md5sum "$folder"/aeroports.txt)" = "$before" ] || fail "the cut import changed aeroports.txt"
echo "a cut download: refused"
