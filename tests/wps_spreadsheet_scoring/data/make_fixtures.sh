#!/usr/bin/env bash
# Rebuilds the LibreOffice fixtures: make_fixtures.py writes the source workbooks with python3-openpyxl, and
# LibreOffice Calc (headless) opens and saves each one again as .xlsx, so the committed files are what
# LibreOffice writes. The golden dumps are then refreshed with ZEDO_UPDATE_GOLDEN=1 and the golden test.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$here/make_fixtures.py" "$work"
mkdir -p "$work/out"
for name in grades chart tables; do
    soffice --headless --norestore -env:UserInstallation="file://$work/profile" \
        --convert-to xlsx:"Calc MS Excel 2007 XML" --outdir "$work/out" "$work/$name.xlsx" >/dev/null
    cp "$work/out/$name.xlsx" "$here/libreoffice_$name.xlsx"
done
echo "wrote $here/libreoffice_grades.xlsx, $here/libreoffice_chart.xlsx and $here/libreoffice_tables.xlsx"
