"""Writes the source workbooks of the LibreOffice fixtures (run by make_fixtures.sh, which re-saves them with
LibreOffice Calc so that the committed files are LibreOffice's own output)."""
import datetime
import sys

from openpyxl import Workbook
from openpyxl.chart import BarChart, LineChart, Reference
from openpyxl.formatting.rule import CellIsRule
from openpyxl.styles import Alignment, Border, Font, PatternFill, Side
from openpyxl.worksheet.datavalidation import DataValidation
from openpyxl.worksheet.table import Table, TableStyleInfo

out = sys.argv[1]

book = Workbook()
sheet = book.active
sheet.title = "成绩单"
sheet["A1"] = "期末成绩"
sheet.merge_cells("A1:F1")
sheet["A1"].font = Font(name="黑体", size=16, bold=True)
sheet["A1"].alignment = Alignment(horizontal="center")
header = ["姓名", "语文", "数学", "总分", "占比", "日期"]
thin = Side(style="thin", color="FF000000")
for column, text in enumerate(header, start=1):
    cell = sheet.cell(row=2, column=column, value=text)
    cell.font = Font(bold=True)
    cell.fill = PatternFill("solid", fgColor="FFDDEBF7")
    cell.border = Border(left=thin, right=thin, top=thin, bottom=thin)
rows = [("张三", 85.5, 92), ("李四", 78, 88.25), ("王五", 91, 67), ("赵六", 59.5, 73)]
for index, (name, chinese, maths) in enumerate(rows, start=3):
    sheet.cell(row=index, column=1, value=name)
    sheet.cell(row=index, column=2, value=chinese)
    sheet.cell(row=index, column=3, value=maths)
    sheet.cell(row=index, column=4, value=f"=SUM(B{index}:C{index})").number_format = "#,##0.00"
    sheet.cell(row=index, column=5, value=f"=D{index}/200").number_format = "0.00%"
    sheet.cell(row=index, column=6, value=datetime.date(2024, 1, index)).number_format = "yyyy-mm-dd"
sheet["A8"] = "平均"
sheet["B8"] = "=AVERAGE(B3:B6)"
sheet["C8"] = "=AVERAGE(C3:C6)"
sheet["D8"] = '=IF(B8>80,"优","良")'
sheet["F8"] = datetime.date(2024, 3, 1)
sheet["F8"].number_format = 'm"月"d"日"'
sheet["B9"] = 1234.5
sheet["B9"].number_format = "¥#,##0.00"
sheet.column_dimensions["A"].width = 12
sheet.freeze_panes = "B3"
sheet.auto_filter.ref = "A2:F6"
sheet.conditional_formatting.add("B3:C6", CellIsRule(operator="lessThan", formula=["60"],
                                                     fill=PatternFill("solid", bgColor="FFFFC7CE")))
validation = DataValidation(type="whole", operator="between", formula1="0", formula2="100", allow_blank=True)
validation.add("B3:C6")
sheet.add_data_validation(validation)
sheet.print_area = "A1:F8"
sheet.page_setup.orientation = "landscape"
sheet.page_setup.paperSize = 9
sheet.oddHeader.center.text = "成绩单"
other = book.create_sheet("统计")
other["A1"] = "最高分"
other["B1"] = "=MAX(成绩单!D3:D6)"
other["A2"] = "人数"
other["B2"] = "=COUNTA(成绩单!A3:A6)"
other["A3"] = True
other["A4"] = "=1/0"
book.save(f"{out}/grades.xlsx")

book = Workbook()
sheet = book.active
sheet.title = "销售"
sheet.append(["月份", "销售额", "成本"])
for month, sales, cost in [("一月", 120, 80), ("二月", 150, 95), ("三月", 90, 70), ("四月", 180, 110)]:
    sheet.append([month, sales, cost])
bar = BarChart()
bar.title = "销售额"
bar.add_data(Reference(sheet, min_col=2, min_row=1, max_row=5, max_col=3), titles_from_data=True)
bar.set_categories(Reference(sheet, min_col=1, min_row=2, max_row=5))
sheet.add_chart(bar, "E2")
line = LineChart()
line.add_data(Reference(sheet, min_col=2, min_row=1, max_row=5), titles_from_data=True)
sheet.add_chart(line, "E20")
book.save(f"{out}/chart.xlsx")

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
book.save(f"{out}/tables.xlsx")
