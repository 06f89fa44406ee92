"""Writes the source workbooks of the MS spreadsheet scoring tests into the folder named on the command line.

before: the material; step1: four new cell values in column C and a bold A1; step2: column B widened; step3:
a number format on B2:B4 (the full answer). half: step 1's values without the bold font. other_sheet: step 1
done on Sheet2 instead of Sheet1.
"""
import sys

from openpyxl import Workbook
from openpyxl.styles import Font


def base():
    book = Workbook()
    sheet = book.active
    sheet.title = "Sheet1"
    for row, (name, count) in enumerate([("项目", "数量"), ("甲", 1), ("乙", 2), ("丙", 3)], start=1):
        sheet.cell(row=row, column=1, value=name)
        sheet.cell(row=row, column=2, value=count)
    book.create_sheet("Sheet2")["A1"] = "备注"
    return book


def step1(book, sheet_name="Sheet1", bold=True):
    sheet = book[sheet_name]
    for row, value in enumerate(["合计", 10, 20, 30], start=1):
        sheet.cell(row=row, column=3, value=value)
    if bold:
        sheet["A1"].font = Font(bold=True)
    return book


def step2(book):
    book["Sheet1"].column_dimensions["B"].width = 20
    return book


def step3(book):
    for row in range(2, 5):
        book["Sheet1"].cell(row=row, column=2).number_format = "0.00"
    return book


def main(folder):
    books = {
        "before": base(),
        "step1": step1(base()),
        "step2": step2(step1(base())),
        "step3": step3(step2(step1(base()))),
        "half": step1(base(), bold=False),
        "other_sheet": step1(base(), sheet_name="Sheet2"),
    }
    for name, book in books.items():
        book.save(f"{folder}/{name}.xlsx")


if __name__ == "__main__":
    main(sys.argv[1])
