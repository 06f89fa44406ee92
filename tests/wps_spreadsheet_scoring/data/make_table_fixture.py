"""Writes the source workbook of the LibreOffice table fixture (run by make_table_fixture.sh, which re-saves it
with LibreOffice Calc so that the committed file is LibreOffice's own output)."""
import sys

from openpyxl import Workbook
from openpyxl.worksheet.table import Table, TableStyleInfo

book = Workbook()
sheet = book.active
sheet.title = "销售表"
sheet.append(["地区", "季度", "销售额"])
for row in [("华东", 1, 120), ("华北", 1, 90), ("华东", 2, 150), ("华南", 2, 80)]:
    sheet.append(row)
sheet["E2"] = "=SUM(C2:C5)"
table = Table(displayName="销售明细", ref="A1:C5")
table.tableStyleInfo = TableStyleInfo(name="TableStyleLight9", showRowStripes=True)
sheet.add_table(table)
book.save(f"{sys.argv[1]}/tables.xlsx")
