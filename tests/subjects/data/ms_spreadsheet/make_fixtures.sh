#!/usr/bin/env bash
# Rebuilds the workbooks of the MS spreadsheet scoring tests: make_fixtures.py writes the source workbooks with
# python3-openpyxl, and LibreOffice Calc (headless) opens and saves each one again as .xlsx, so the committed
# files are what LibreOffice writes. Needs: soffice (libreoffice-calc) and python3-openpyxl.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$here/make_fixtures.py" "$work"
mkdir -p "$work/out"
for name in before step1 step2 step3 half other_sheet; do
    soffice --headless --norestore -env:UserInstallation="file://$work/profile" \
        --convert-to xlsx:"Calc MS Excel 2007 XML" --outdir "$work/out" "$work/$name.xlsx" >/dev/null
    cp "$work/out/$name.xlsx" "$here/$name.xlsx"
done
echo "wrote the workbooks into $here"
