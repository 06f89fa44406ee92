# 请在下面编写代码，完成题目要求
# 注意：请不要修改已给出的代码

fi = open("sales.txt", "r", encoding="utf-8")


fi.close()
