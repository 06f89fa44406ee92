#!/usr/bin/env bash
# Rebuilds libreoffice_tables.xlsx: make_table_fixture.py writes the source workbook with python3-openpyxl and
# LibreOffice Calc (headless) saves it again as .xlsx, so the committed file is what LibreOffice writes.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$here/make_table_fixture.py" "$work"
mkdir -p "$work/out"
soffice --headless --norestore -env:UserInstallation="file://$work/profile" \
    --convert-to xlsx:"Calc MS Excel 2007 XML" --outdir "$work/out" "$work/tables.xlsx" >/dev/null
cp "$work/out/tables.xlsx" "$here/libreoffice_tables.xlsx"
echo "wrote $here/libreoffice_tables.xlsx"
