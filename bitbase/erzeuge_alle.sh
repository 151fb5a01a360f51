#!/usr/bin/env bash
# Creates every bitbase of up to PIECES pieces (default 4) in a directory, one
# after the other in dependency order, keeping the files that exist already.
# Prints progress and, per file, time, peak memory and size. The Makefile's
# "bitbases" target runs the same set through Snakemake when it is installed.
#
#   bitbase/erzeuge_alle.sh ENGINE DIR [THREADS [PIECES]]
set -euo pipefail
exec python3 "$(dirname "$0")/bitbases.py" all "$1" "$2" "${4:-4}" --threads "${3:-1}"
