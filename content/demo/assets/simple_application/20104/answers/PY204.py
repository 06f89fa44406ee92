y = int(input())
if (y % 4 == 0 and y % 100 != 0) or y % 400 == 0:
    print("闰年")
else:
    print("平年")
